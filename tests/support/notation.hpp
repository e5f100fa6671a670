#pragma once
// The program's own notations for test tables: six bytes as "81 00 00 00 00 80",
// a chromosome as its 48 alleles in groups of eight ("10000001 00000000 ...").
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "numeric/real.hpp"

inline std::string hex_bytes(const BYTE_MAP_& b) {
    char text[24];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    return text;
}

inline BYTE_MAP_ bytes_from_hex(const char* text) {
    BYTE_MAP_ b{};
    char* next = nullptr;
    for (auto& byte : b) {
        byte = static_cast<std::uint8_t>(std::strtoul(text, &next, 16));
        text = next;
    }
    return b;
}

inline REAL real_from_hex(const char* text) { return REAL::from_bytes(bytes_from_hex(text)); }

// Spaces are ignored, so tables may group the alleles by byte.
template <class Chromosome>
std::string allele_text(const Chromosome& gene) {
    std::string s;
    for (int i = 0; i < 48; ++i) {
        if (i > 0 && i % 8 == 0) s.push_back(' ');
        s.push_back(static_cast<char>('0' + gene[i]));
    }
    return s;
}
