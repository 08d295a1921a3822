#pragma once
#include <bitset>
#include <vector>

#include "common/text_utils.h"

struct Runtime;

// The numbered vertical menu (" 0. ...", " 1. ..."); run() returns the chosen item.
struct MenuForm {
    int firstRow = 1;
    int rowStep = 1;
    int initial = 0;
    std::bitset<256> enabled;
    std::vector<ShortString> items;  // encoded texts
    int helpBase = 0;
    // The help context of an item, when it is not helpBase + the item.
    int (*helpContextOf)(int item) = nullptr;
    bool inWindow = true;

    int run(Runtime& rt) const;
};
