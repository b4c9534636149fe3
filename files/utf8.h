#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mivona {

// UTF-8, the encoding of paths on Linux and of the sources' own texts.

// A lone surrogate becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text);
// Nothing when bytes are not well-formed UTF-8 (overlong forms, surrogates,
// codes past U+10FFFF and cut sequences included).
std::optional<std::u16string> DecodeUtf8(std::string_view bytes);

}  // namespace mivona
