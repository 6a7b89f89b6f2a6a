#pragma once
// The DVD writers the build page offers, as the texts its drop-down shows ("vendor product"),
// in the order whose index option.ini keeps. NoRecorders finds none, which is what the program
// has until it can burn.
#include <string>
#include <vector>

namespace tavrel::app {

class RecorderList {
public:
    virtual ~RecorderList() = default;
    virtual std::vector<std::string> names() = 0;
};

class NoRecorders : public RecorderList {
public:
    std::vector<std::string> names() override { return {}; }
};

}  // namespace tavrel::app
