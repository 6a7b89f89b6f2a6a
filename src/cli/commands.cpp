#include "cli/commands.h"

namespace tavrel::cli {

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"show", "print a project file's audio list and used space", runShowCommand},
    };
    return table;
}

}  // namespace tavrel::cli
