#pragma once
// Where an installed program finds its reference and examples: the
// documentation directory the build was configured to install into.
#include <string_view>

namespace gridwork {

#ifndef GRIDWORK_DOC_DIR
#error "GRIDWORK_DOC_DIR, the installed documentation directory, comes from the build"
#endif
inline constexpr std::string_view reference_path = GRIDWORK_DOC_DIR "/language.md";
inline constexpr std::string_view examples_path = GRIDWORK_DOC_DIR "/examples";

}  // namespace gridwork
