// SPDX-License-Identifier: MIT
#include "lang/String.h"

#include <cstdio>

int main() {
    std::fprintf(stderr, "%s\n", lang::String("Pelmaroo").c_str());
    return 0;
}
