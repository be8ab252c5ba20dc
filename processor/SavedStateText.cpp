/*
 * Implements SavedStateText::isSafeToRead with a single-pass, non-recursive Scanner over a byte
 * range. The constructor cuts the range at the first zero byte. isSafe then requires the cut range
 * to be well-formed UTF-8, skips an optional "<?xml ... ?>" declaration and walks exactly one root
 * element. Tokens are matched through peek, startsWith and consume, none of which reads at or past
 * end, and nesting is tracked as an int depth rather than by recursion. Bytes after the root
 * element closes are checked only as UTF-8.
 */
#include "processor/SavedStateText.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace
{
// Reads the text the way the framework's reader does, without recursion, and
// refuses everything outside the form the framework's writer produces.
class Scanner
{
public:
    // end starts at size and shrinks to the first zero byte's offset. Example: size 10 with a zero
    // at index 6 gives end 6.
    Scanner (const std::uint8_t* textToScan, std::size_t size)
        : text (textToScan), end (size)
    {
        if (const auto* zero = std::memchr (text, 0, size))
            end = (std::size_t) (static_cast<const std::uint8_t*> (zero) - text);
    }

    bool isSafe()
    {
        if (! isWellFormedUtf8())
            return false;

        skipSpace();

        // A declaration must close with "?>", or the text is refused.
        if (startsWith ("<?xml") && ! skipPast ("?>"))
            return false;

        skipSpace();
        return rootElement();
    }

private:
    // Every multi-byte sequence complete, in its shortest form, no surrogate,
    // nothing above U+10FFFF.
    bool isWellFormedUtf8() const
    {
        for (std::size_t i = 0; i < end;)
        {
            const auto lead = text[i];

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            std::size_t extraBytes = 0;
            std::uint32_t codePoint = 0, shortestFormFrom = 0;

            // Lead bytes 0x80 to 0xc1 and those above 0xf4 fail here. Continuation bytes cannot
            // lead, 0xc0 and 0xc1 only begin overlong forms, and leads above 0xf4 only reach past
            // U+10FFFF.
            if (lead >= 0xc2 && lead <= 0xdf)      { extraBytes = 1; codePoint = lead & 0x1fu; shortestFormFrom = 0x80; }
            else if (lead >= 0xe0 && lead <= 0xef) { extraBytes = 2; codePoint = lead & 0x0fu; shortestFormFrom = 0x800; }
            else if (lead >= 0xf0 && lead <= 0xf4) { extraBytes = 3; codePoint = lead & 0x07u; shortestFormFrom = 0x10000; }
            else return false;

            // end - i counts the lead byte itself. Example: a three-byte lead at end - 2 leaves 2
            // <= 2 and fails.
            if (end - i <= extraBytes)
                return false;

            for (std::size_t k = 1; k <= extraBytes; ++k)
            {
                if ((text[i + k] & 0xc0u) != 0x80u)
                    return false;

                codePoint = (codePoint << 6) | (text[i + k] & 0x3fu);
            }

            // Overlong forms decode below shortestFormFrom. Example: E0 81 81 gives 0x41, under
            // 0x800, and fails.
            if (! isCharacter (codePoint) || codePoint < shortestFormFrom)
                return false;

            i += extraBytes + 1;
        }

        return true;
    }

    // Zero and the surrogate range D800 to DFFF are refused. The parameter is 64 bits wide so
    // reference() can pass its accumulated value unchanged.
    static bool isCharacter (std::uint64_t codePoint)
    {
        return codePoint > 0 && codePoint <= 0x10ffff && (codePoint < 0xd800 || codePoint > 0xdfff);
    }

    // The reader's name characters, ASCII only.
    static bool isNameChar (int c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    // Returns 0 at or past end, which matches no token or name character, so every loop built on
    // peek stops at end.
    int peek (std::size_t ahead = 0) const { return pos + ahead < end ? text[pos + ahead] : 0; }

    bool startsWith (const char* token) const
    {
        const auto length = std::strlen (token);
        // The length check comes first, so memcmp never reads past end.
        return end - pos >= length && std::memcmp (text + pos, token, length) == 0;
    }

    bool startsWithIgnoringCase (const char* token) const
    {
        // OR-ing with 0x20 folds ASCII letter case. A remainder shorter than the token reads 0
        // from peek and fails.
        for (std::size_t i = 0; token[i] != 0; ++i)
            if ((peek (i) | 0x20) != (token[i] | 0x20))
                return false;

        return true;
    }

    bool consume (const char* token)
    {
        if (! startsWith (token))
            return false;

        pos += std::strlen (token);
        return true;
    }

    bool skipPast (const char* token)
    {
        // Tries the token at each position in turn. pos lands just after the first match, or at
        // end when there is none.
        for (; pos < end; ++pos)
            if (consume (token))
                return true;

        return false;
    }

    bool skipSpace()
    {
        const auto start = pos;

        while (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n')
            ++pos;

        return pos > start;
    }

    bool name()
    {
        const auto start = pos;

        while (isNameChar (peek()))
            ++pos;

        return pos > start;
    }

    // "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" (the reader ignores their
    // case), or a numeric reference to a character.
    bool reference()
    {
        // Steps over the '&' that characterOrReference found.
        ++pos;

        for (const auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWithIgnoringCase (named))
            {
                pos += std::strlen (named);
                return true;
            }
        }

        if (! consume ("#"))
            return false;

        const auto hex = peek() == 'x' || peek() == 'X';
        pos += hex ? 1 : 0;
        const auto base = hex ? 16u : 10u;
        // The digit caps keep the value within 64 bits. Leading zeros count toward the cap, so
        // "&#0000000000065;", with 13 digits, fails.
        const std::size_t mostDigits = hex ? 8 : 12;
        std::uint64_t codePoint = 0;
        std::size_t digits = 0;

        for (;; ++pos, ++digits)
        {
            const auto c = peek();
            int value = -1;

            if (c >= '0' && c <= '9')          value = c - '0';
            else if (hex && c >= 'a' && c <= 'f') value = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') value = c - 'A' + 10;

            if (value < 0)
                break;

            codePoint = codePoint * base + (std::uint64_t) value;
        }

        // Needs at least one digit, a closing ';' and a legal character. Example: "&#65;" passes,
        // while "&#0;" and "&#xD800;" fail.
        return digits > 0 && digits <= mostDigits && consume (";") && isCharacter (codePoint);
    }

    // One byte of text, or a whole character reference.
    bool characterOrReference()
    {
        // Any other byte counts as one unit, since the UTF-8 was checked for the whole range.
        if (peek() != '&')
        {
            ++pos;
            return true;
        }

        return reference();
    }

    bool attribute()
    {
        if (! name())
            return false;

        skipSpace();

        if (! consume ("="))
            return false;

        skipSpace();
        const auto quote = peek();

        if (quote != '"' && quote != '\'')
            return false;

        // Reading stops at the matching quote. Reaching end first fails.
        for (++pos; pos < end;)
        {
            if (peek() == quote)
            {
                ++pos;
                return true;
            }

            if (! characterOrReference())
                return false;
        }

        return false;
    }

    // '<', a name, attributes, then "/>" or '>' (which opens a level).
    bool startTag (int& depth)
    {
        if (! consume ("<") || ! name())
            return false;

        for (;;)
        {
            skipSpace();

            if (consume ("/>"))
                return true;

            // Only a '>' that opens a level raises depth. Example: the 65th nested open tag makes
            // depth 65, more than 64, and fails.
            if (consume (">"))
                return ++depth <= SavedStateText::deepestNesting;

            if (! attribute())
                return false;
        }
    }

    // Each opening start tag raises depth and each end tag lowers it, and the root is done when
    // depth returns to 0, all without recursion.
    bool rootElement()
    {
        int depth = 0;

        for (;;)
        {
            if (! startTag (depth))
                return false;

            // depth can only be 0 here after the root's own tag, so this is a self-closing root.
            if (depth == 0)
                return true;

            // Text, references and end tags up to the next start tag.
            for (;;)
            {
                if (pos >= end)
                    return false;

                if (peek() == '<')
                {
                    if (peek (1) == '/')
                    {
                        // The reader skips to the end tag's '>' without looking at its name.
                        if (! skipPast (">"))
                            return false;

                        if (--depth == 0)
                            return true;

                        continue;
                    }

                    // A '<' followed by a name character starts a child tag. "<!", "<?" and the
                    // like fail.
                    if (isNameChar (peek (1)))
                        break;

                    return false;
                }

                if (! characterOrReference())
                    return false;
            }
        }
    }

    const std::uint8_t* text;
    std::size_t end;
    std::size_t pos = 0;
};
} // namespace

// A null text is refused before any Scanner is built.
bool SavedStateText::isSafeToRead (const char* text, std::size_t size)
{
    return text != nullptr && Scanner (reinterpret_cast<const std::uint8_t*> (text), size).isSafe();
}
