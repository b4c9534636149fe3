// Code page 932 as every file of the program holds it, the same on every system.
#include "files/cp932.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "files/cp932_system.h"
#include "files/utf8.h"
#include "support/test_support.h"

namespace mivona {
namespace {
TEST(Cp932, KnownCharacters) {
  struct Case {
    std::u16string text;
    std::string bytes;
  };
  for (const Case& c : {Case{u"～", "\x81\x60"}, Case{u"髙", "\xFB\xFC"}, Case{u"田中", "\x93\x63\x92\x86"},
                        Case{u"ｱ", "\xB1"}, Case{u"A,\r\n", "A,\r\n"}, Case{u"①", "\x87\x40"}}) {
    EXPECT_EQ(EncodeCp932(c.text), c.bytes);
    EXPECT_EQ(DecodeCp932(c.bytes), c.text);
  }
}

// The codes where converters part ways, as the program reads and writes them
// on every system: Windows' code page 932, with iconv's extra ways of writing
// JIS forms, and the bytes only Windows reads left invalid.
TEST(Cp932, TheTrickyCodesReadAndWriteAlikeOnEverySystem) {
  struct Decoded {
    std::string bytes;
    std::u16string text;
  };
  for (const Decoded& c : {
           Decoded{"\x5C\x7E", u"\\~"},  // ASCII, not the yen sign and the overline
           Decoded{"\x81\x60\x81\x5C\x81\x61\x81\x7C", u"～―∥－"},
           Decoded{"\x81\x91\x81\x92\x81\xCA", u"￠￡￢"},
           // The NEC row 13 and its duplicates of row 2.
           Decoded{"\x87\x40\x87\x54\x87\x90\x81\xE0\x87\x91\x81\xDF\x87\x9C", u"①Ⅰ≒≒≡≡∪"},
           // The IBM extensions and the NEC-selected copies of them.
           Decoded{"\xFA\x40\xEE\xEF\xFA\x54\xEE\xF9\x81\xCA", u"ⅰⅰ￢￢￢"},
           Decoded{"\xFA\x5C\xED\x40\xFB\xFC", u"纊纊髙"},
           // The user-defined area, half-width katakana.
           Decoded{"\xF0\x40\xF9\xFC\xA1\xDF", u"\uE000\uE757｡ﾟ"},
           // Windows reads 0x80 as U+0080; these bytes are invalid for the program.
           Decoded{"\x80\xA0\xFD\xFE\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
           Decoded{"\x85\x40", u"\uFFFD@"},  // a row with no characters
       })
    EXPECT_EQ(DecodeCp932(c.bytes), c.text) << c.bytes;

  struct Encoded {
    std::u16string text;
    std::string bytes;
  };
  for (const Encoded& c : {
           // Duplicates are written as the first: NEC row 13 gives way to row 2,
           // the NEC-selected IBM extensions to IBM's.
           Encoded{u"≒≡∫√⊥∠∵∩∪", "\x81\xE0\x81\xDF\x81\xE7\x81\xE3\x81\xDB\x81\xDA\x81\xE6\x81\xBF\x81\xBE"},
           Encoded{u"￢Ⅰⅰ纊￤黑\uE000", "\x81\xCA\x87\x54\xFA\x40\xFA\x5C\xFA\x55\xFC\x4B\xF0\x40"},
           Encoded{u"～―∥－", "\x81\x60\x81\x5C\x81\x61\x81\x7C"},
           // The JIS forms that Linux's input methods and many pages give, as
           // the characters they look like.
           Encoded{u"〜—‖−¢£¬¥‾", "\x81\x60\x81\x5C\x81\x61\x81\x7C\x81\x91\x81\x92\x81\xCA\x5C\x7E"},
           // What only Windows' converter writes, and what no one can.
           Encoded{u"\u0080\uF8F0\uF8F3€¦", "?????"},
       })
    EXPECT_EQ(EncodeCp932(c.text), c.bytes) << std::string(c.bytes);
}

// Every code against the system's own converter: the same, but where the
// table above has the program differ from it.
TEST(Cp932, FollowsTheSystemsConverterForEveryOtherCode) {
  const std::u16string oneWay = u"〜—‖−¢£¬¥‾";
  const std::u16string noCode = u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3";
  const std::string badBytes = "\x80\xA0\xFD\xFE\xFF";
  SystemCp932 system;
  for (unsigned c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const char16_t ch = static_cast<char16_t>(c);
    if (oneWay.find(ch) != std::u16string::npos) continue;
    std::string expected = system.Encode(ch);
    if (expected.empty() || noCode.find(ch) != std::u16string::npos) expected.assign(1, '?');
    ASSERT_EQ(EncodeCp932(std::u16string_view(&ch, 1)), expected) << std::hex << c;
  }
  for (unsigned code = 0; code < 0x10000; ++code) {
    const std::string two{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    const std::optional<char16_t> whole = system.Decode(two);
    if (whole) {
      ASSERT_EQ(DecodeCp932(two), std::u16string{*whole}) << std::hex << code;
      continue;
    }
    // Not one character: each byte alone, as the system reads it.
    std::u16string expected;
    for (const char& byte : two) {
      const std::optional<char16_t> alone = system.Decode(std::string_view(&byte, 1));
      expected.push_back(alone && badBytes.find(byte) == std::string::npos ? *alone : u'\uFFFD');
    }
    ASSERT_EQ(DecodeCp932(two), expected) << std::hex << code;
  }
}

TEST(Cp932, UnencodableCharactersBecomeOneQuestionMarkEach) {
  EXPECT_EQ(EncodeCp932(u"a😀b\U00020B9F"), "a?b?");                               // two surrogate pairs
  EXPECT_EQ(EncodeCp932(std::u16string(u"x") + char16_t(0xD800) + u"y"), "x?y");  // a lone surrogate
  EXPECT_EQ(UnencodableCharacters(u"😀a😀€b🙂", 10),
            u"😀€🙂");  // code page 932 has no euro sign
  EXPECT_EQ(UnencodableCharacters(u"😀🙂", 1), u"😀");
  EXPECT_EQ(UnencodableCharacters(u"田中", 10), u"");
}

TEST(Cp932, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(DecodeCp932("a\x80z"), u"a\uFFFDz");
  EXPECT_EQ(DecodeCp932("a\x81"), u"a\uFFFD");          // lead byte cut off at the end
  EXPECT_EQ(DecodeCp932("\x81\r\nb"), u"\uFFFD\r\nb");  // a bad pair does not eat the line end
  EXPECT_EQ(DecodeCp932(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST(Cp932, LongTextsCrossChunkBoundaries) {
  std::u16string text;
  for (int i = 0; i < 100000; ++i) text += (i % 7 == 0) ? u"😀" : u"電話";
  const std::string bytes = EncodeCp932(text);
  std::u16string expected;
  for (int i = 0; i < 100000; ++i) expected += (i % 7 == 0) ? u"?" : u"電話";
  EXPECT_EQ(DecodeCp932(bytes), expected);
}

}  // namespace
}  // namespace mivona
