#pragma once
#include <stdexcept>
#include <string>

namespace lx {

// A layout template (or a controller's binding to one) is wrong. The message names the file
// and the node path: "assets/layouts/Demo.json: node Demo/Panel/Title: unknown component ...".
class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace lx
