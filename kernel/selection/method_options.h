// Reading the options of a selection method from its method text, such as
// "tournament,size=7": token 0 is the method's own name, the tokens after it
// are name/value pairs. Any problem with a method's options ends the run.
#pragma once

namespace vorlo {

// The tokens of a method text, released when this goes out of scope. A text
// that cannot be split is a fatal error naming the method and the text.
class method_option_tokens {
 public:
  method_option_tokens(const char* method_name, const char* text);
  ~method_option_tokens();
  method_option_tokens(const method_option_tokens&) = delete;
  method_option_tokens& operator=(const method_option_tokens&) = delete;

  int count() const { return count_; }
  const char* operator[](int i) const { return tokens_[i]; }

 private:
  int count_ = 0;
  char** tokens_ = nullptr;
};

// Fatal error "unknown <method> option \"<name>\".".
void unknown_method_option(const char* method_name, const char* option);

// Hands every name/value pair after the method name to take(name, value),
// which returns false for a name that is not one of the method's options. An
// unknown name, or a name with no value after it, is a fatal error.
template <class Take>
void read_method_options(const char* method_name, const char* text, Take take) {
  method_option_tokens tokens(method_name, text);
  for (int i = 1; i < tokens.count(); i += 2) {
    if (i + 1 >= tokens.count() || !take(tokens[i], tokens[i + 1])) {
      unknown_method_option(method_name, tokens[i]);
    }
  }
}

// The leading decimal number of a token (0 if there is none).
double leading_double(const char* token);

}  // namespace vorlo
