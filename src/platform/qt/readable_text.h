#pragma once
// The launcher's texts are bytes as the menu file holds them, UTF-8 as a
// rule, but a file written by another editor may hold Latin-1 or any other
// 8-bit text. What is shown of such bytes must be readable, and what is kept
// must be the bytes themselves.

#include <QString>

#include <string>

namespace quorel {

// The bytes as text: their UTF-8 reading when they are valid UTF-8 (they then
// come back from toUtf8() byte for byte), their Latin-1 reading otherwise,
// in which every byte is one character.
QString readableText(const std::string& bytes);

}  // namespace quorel
