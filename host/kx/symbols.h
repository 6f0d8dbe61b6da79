// The functions that modules can bind by name.
#pragma once

#include <map>
#include <string>

namespace vrd7::host::os {

class Symbols {
public:
    // Knows the operating system's own functions from the start.
    Symbols();
    void offerMicrosecondIo();

    void add(std::string_view name, void* address) { symbols_[std::string{name}].address = address; }
    // Holds also for a function that is added later.
    void hide(std::string_view name) { symbols_[std::string{name}].hidden = true; }
    void* find(const char* name) const;

private:
    struct Symbol {
        void* address = nullptr;
        bool hidden = false;
    };

    std::map<std::string, Symbol> symbols_;
};

} // namespace vrd7::host::os
