// Placeholder: the interface between the window system and its displays lands with them.
#pragma once

namespace host {

class Display {
  public:
    virtual ~Display() = default;
};

} // namespace host
