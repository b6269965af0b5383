#pragma once

// The changes of the tree that an archive update makes by itself, made through the
// store so that it can make them again when another console saved the tree while the
// update ran: new computers under the first top-level node (the holding place) and
// their placement to the employees they belong to.

#include <functional>
#include <string>

#include "console/archive/tree/tree_model.h"
#include "console/archive/tree/tree_store.h"

namespace console::archive::tree {

// The holding place of a new archive.
std::string HoldingPlaceText();

// A computer node named `name` with its MAC node `mac` as the last child of the first
// top-level node (created when the tree is empty). Made again on another console's
// tree only when no MAC node there holds `mac`, so a computer is never there twice.
NodeHandle AddNewComputer(TreeStore& store, TreeModel& model, const std::string& name, const std::string& mac);

// Runs `place`, a placement pass over the holding place, and records where it moved
// the computers that were waiting there. Made again, a computer that still waits in
// the holding place of the other console's tree goes to the same employee (found by
// its UNO); one that console placed already stays where it is.
void RecordPlacement(TreeStore& store, TreeModel& model, const std::function<void()>& place);

}  // namespace console::archive::tree
