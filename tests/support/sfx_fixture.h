// A machine with the program's image on D:, its configuration loaded into a fresh record as
// start-up would, and the program's resources registered: enough to run SfxDialog in-process.
#pragma once

#include <string>
#include <vector>

#include "support/image_writer.h"
#include "support/json_lines.h"
#include "support/machine_fixture.h"

namespace testing_support {

class SfxTest : public MachineTest {
  protected:
    void SetUp() override;
    // Installs the image and fills ctx->config and archivePath from it (default caption too).
    void Prepare(const ImageSpec& layout);
    int16_t RunDialog(const std::string& script);

    std::vector<std::string> Events(const std::string& kind) const;
    // The texts of the "text" events for one control, in order.
    std::vector<std::string> Texts(int id) const;
};

} // namespace testing_support
