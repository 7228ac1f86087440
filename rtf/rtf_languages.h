// RTF language numbers and locale strings: a primary language (low 10 bits, 1-121) and a
// sub-language (bits 10-15) naming a region suffix.
#pragma once

#include "platform/base/types.h"

constexpr int kRTFLanguageCount = 121;
constexpr int kRTFLocaleSize = 32; // 31 characters and a terminator

// 0 when the locale names no language of the table.
SInt32 RTFLangFromLocale(const char* locale);
// An empty string for 0 or an unknown language; the buffer holds kRTFLocaleSize bytes.
void LocaleFromRTFLang(SInt32 lang, char locale[kRTFLocaleSize]);
