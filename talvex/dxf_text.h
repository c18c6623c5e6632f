// Texts in a drawing's encoding against the editor's code page 437: UTF-8 from AC1021 (2007)
// on, before that the code page that $DWGCODEPAGE names (ANSI_1252 and the like), where
// R13 to 2004 write a character outside it as \U+XXXX. A text is converted whole or not at
// all: nothing is dropped, replaced or cut.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The iconv name of a drawing's texts: "UTF-8" from AC1021 on; before, that of the code
// page `code_page` ($DWGCODEPAGE: ANSI_1252, DOS850, ISO8859-1), or empty when it is missing
// or not one TALVEX knows.
std::string DxfEncoding(std::string_view version, std::string_view code_page);

// The file's bytes of a text as code page 437, or nothing with `why` in at most 30
// characters, to stand in the value's place: a character that code page 437 does not hold,
// or bytes that are not text in the encoding.
std::optional<std::string> DxfTextToEditor(std::string_view version, const std::string& encoding, std::string_view bytes,
                                           std::string& why);

// An editor's text (code page 437) as the file's bytes, or nothing with `why`: a character
// the file's encoding cannot hold.
std::optional<std::string> DxfTextFromEditor(std::string_view version, const std::string& encoding,
                                             std::string_view text, std::string& why);
