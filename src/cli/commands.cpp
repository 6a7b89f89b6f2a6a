#include "cli/commands.h"

namespace tavrel::cli {

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {};
    return table;
}

}  // namespace tavrel::cli
