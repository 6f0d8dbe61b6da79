// The web diagnostics server's side of the service. Every text that it is given goes through expat, and one that expat
// refuses fails the test.
#pragma once

#include "shared/diagnostics_action.h"
#include "tests/support/manager_access.h"
#include "tests/support/manager_view.h"
#include "tests/support/test_machine.h"

#include <map>

namespace vrd7::host {

struct Element {
    std::string name;
    std::map<std::string, std::string> attributes; // decoded
    std::vector<Element> children;

    const std::string& operator[](const std::string& attribute) const { return attributes.at(attribute); }
    // One attribute of every child.
    std::vector<std::string> column(const std::string& attribute) const;
};

// The text's elements are the children of the result, since an answer for all axes has no root.
Element parseXml(std::string_view text);

struct Reply {
    Error error = Error::none; // of an error answer
    std::string text;          // the answer or the error answer
    Element xml;

    const Element& first() const { return xml.children.at(0); }
};

class DiagnosticsClient {
public:
    // Starts the machine.
    explicit DiagnosticsClient(TestMachine& machine);

    // Calls the entry and lets no time pass.
    Status post(u32 actionId, xtv_action_rec& record, u32 ident = 0);

    // These wait for the outcome.
    Reply ask(XtvAction action, u32 ident = 0);
    Reply send(XtvAction action, std::string_view text);
    Reply send(XtvAction action, XtvText text, u32 ident = 0);
    Reply release(XtvAction action, u32 ident = 0);

    // Has the object list made, and gives the idents of its axes.
    std::vector<u32> listAxes();

    // Room for a request text, at an address that the text can name.
    std::span<char> buffer() const { return buffer_; }

private:
    TestMachine& machine_;
    XtvActionFunction* entry_;
    std::span<char> buffer_;
};

} // namespace vrd7::host
