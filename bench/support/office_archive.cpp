/*
 * Builds the whole archive in the constructor: generated files are written, a console core is
 * started beside them, the update loads the files, and the computers are then spread over a new
 * tree. Each stage depends on the one before. A stage that reports failure returns early and
 * leaves ok_ false, so ok() has to be checked before core() is used.
 */
#include "bench/support/office_archive.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "bench/support/bench_console.h"
#include "console/archive/tables.h"
#include "console/update/update_inf.h"
#include "tests/support/fleet/fleet_generator.h"

namespace bench {

using console::archive::tree::kKindDepartment;
using console::archive::tree::kKindEmployee;
using console::archive::tree::kNoNode;
using console::archive::tree::NodeHandle;

OfficeArchive::OfficeArchive(const std::string& name, int computers, int tree_nodes) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / name;
  root_ = root.string();
  // Clears what an interrupted run with the same name may have left behind.
  std::filesystem::remove_all(root);
  const std::string folder = (root / "DATE").string() + "/";
  const std::string program = (root / "program").string() + "/";

  test_support::fleet::FleetOptions options;
  options.computers = computers;
  options.target_size = 30000;
  test_support::fleet::WriteFleet(folder, test_support::fleet::MakeFleet(options));
  if (!MakeProgramFolder(program, "[Setup]\r\nLogOfMovingSize=10\r\n")) return;
  core_ = std::make_unique<console::archive::ConsoleCore>(program, clock_, sleeper_, questions_,
                                                          BenchEnvironment(program));
  if (!core_->StartUp().go_on || !core_->FirstActivation().go_on) {
    std::fprintf(stderr, "console core did not start in %s\n", program.c_str());
    return;
  }
  {
    // The block ends the update object before the tree is rearranged below.
    console::update::TUpdateInf update(*core_, clock_, questions_);
    update.FormCreate();
    update.FormActivate();
    update.options().folders = {{folder, true}};
    update.options().copy_files = false;
    const auto start = std::chrono::steady_clock::now();
    const console::update::StartResult result = update.Start();
    if (!result.ran || !result.status) {
      std::fprintf(stderr, "update did not run: %s\n", result.message.c_str());
      return;
    }
    std::printf("loaded %d configuration files in %.1f s\n", update.counters().configs,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }

  console::archive::tree::TreeModel& model = core_->model();
  // The handles are collected first and moved later, so the tree is not changed while it is being
  // walked.
  for (NodeHandle node : model.PreOrder()) {
    if (model.IsComputer(node)) computers_.push_back(node);
  }
  office_ = model.AddChild(kNoNode, "Office", kKindDepartment);
  std::vector<NodeHandle> employees;
  for (int s = 0; s < 100; ++s) {
    const NodeHandle section = model.AddChild(office_, "Section " + std::to_string(s), kKindDepartment);
    for (int e = 0; e < 10; ++e)
      employees.push_back(model.AddChild(section, "Employee " + std::to_string(e), kKindEmployee));
  }
  // Employees were added section by section, so computer 237 goes to employee 7 of section 23.
  // With more than 1000 computers the assignment wraps round to the first employee.
  for (size_t i = 0; i < computers_.size(); ++i) model.Move(computers_[i], employees[i % employees.size()]);
  // Counts the nodes of the whole model, including those the update made, and adds nothing if
  // there are already enough. The kinds cycle from 5 to 13.
  for (size_t i = 0; model.Count() < static_cast<size_t>(tree_nodes); ++i) {
    model.AddChild(employees[i % employees.size()], "Equipment " + std::to_string(i), 5 + static_cast<int>(i % 9));
  }
  std::printf("archive: %zu computers, %zu tree nodes, %u device-table rows\n", computers_.size(), model.Count(),
              core_->tables().device().RecordCount());
  ok_ = true;
}

OfficeArchive::~OfficeArchive() {
  // The core goes before its files are deleted, and before the clock, sleeper and questions it was
  // given.
  core_.reset();
  std::filesystem::remove_all(root_);
}

}  // namespace bench
