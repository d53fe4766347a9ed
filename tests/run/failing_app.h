// A test application whose start-up hooks fail on request.
#pragma once

namespace vorlo {

enum class failing_hook { none, create_output_streams, build_function_sets, initialize };

extern failing_hook hook_to_fail;

}  // namespace vorlo
