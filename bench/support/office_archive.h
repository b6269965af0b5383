#pragma once

// The archive the console benchmarks select nodes in: 1,000 realistic configuration files
// loaded by the real update (about 500,000 device-table rows) and a tree of 10,000 nodes,
// one department "Office" of 100 sections of 10 employees, each with a computer and other
// equipment. Made in a temporary folder, removed with the object; whoever uses the
// archive closes the console (ConsoleCore::Close, or the window's close).

#include <memory>
#include <string>
#include <vector>

#include "console/archive/console_core.h"
#include "console/archive/tree/tree_model.h"
#include "shared/util/clock.h"

namespace bench {

class OfficeArchive {
 public:
  // `name` names the temporary folder; false from ok() when the archive could not be made.
  explicit OfficeArchive(const std::string& name, int computers = 1000, int tree_nodes = 10000);
  ~OfficeArchive();
  OfficeArchive(const OfficeArchive&) = delete;
  OfficeArchive& operator=(const OfficeArchive&) = delete;

  bool ok() const { return ok_; }
  console::archive::ConsoleCore& core() { return *core_; }
  const std::vector<console::archive::tree::NodeHandle>& computers() const { return computers_; }
  console::archive::tree::NodeHandle office() const { return office_; }

 private:
  struct NoSleep : console::archive::tree::Sleeper {
    void Sleep(int) override {}
  };

  std::string root_;
  NoSleep sleeper_;
  console::archive::ScriptedQuestions questions_;
  shared::FixedClock clock_{{2024, 3, 5, 14, 7, 0, 0}};
  std::unique_ptr<console::archive::ConsoleCore> core_;
  std::vector<console::archive::tree::NodeHandle> computers_;
  console::archive::tree::NodeHandle office_ = console::archive::tree::kNoNode;
  bool ok_ = false;
};

}  // namespace bench
