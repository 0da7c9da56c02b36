// The Lua source preprocessor: rewrites the compound assignments `+=`, `-=`,
// `*=`, `/=` and `%=` into plain Lua before the compiler sees the text.
#pragma once

#include <string>
#include <string_view>

namespace preprocess {

// Returns the source with every eligible compound assignment rewritten, e.g.
// `hp -= dmg * 2` becomes `hp = hp - (dmg * 2)`. Never fails: text it does not
// recognise (and any source that is not valid UTF-8) comes back unchanged.
// Every output line corresponds to the same input line, with the same
// terminator, so Lua's line numbers in errors stay those of the file.
std::string preprocess(std::string_view source);

}  // namespace preprocess
