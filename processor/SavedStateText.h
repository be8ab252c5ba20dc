#pragma once

#include <cstddef>

// Decides whether the text of a saved block may be handed to the framework's
// XML reader. That reader trusts its input: broken UTF-8 makes it read past
// the end of the text, a processing instruction inside an element makes it
// loop for ever, a document type whose entities refer to themselves makes it
// recurse without end, and it recurses once per level of nesting, on whatever
// stack the host's thread has. The framework's writer produces none of these,
// so only text in the form it writes is read: an optional XML declaration,
// then one root element whose elements carry quoted attributes, text and the
// five named or numeric character references, nested at most
// deepestNesting levels. Whatever follows the root element is never read.
namespace SavedStateText
{
constexpr int deepestNesting = 64;

// `size` is the number of bytes the block holds for the text; the reader
// stops at the first zero byte among them, and so does this.
bool isSafeToRead (const char* text, std::size_t size);
} // namespace SavedStateText
