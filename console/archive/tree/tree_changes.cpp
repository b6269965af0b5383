/*
 * Makes two tree changes through TreeStore::Replayable: each callback changes the caller's tree
 * and returns a Redo that can repeat the change on another tree. A Redo carries no node handles,
 * only names, MACs and UNOs held by value, and looks its nodes up again in the tree it is given.
 * Both changes take the first top-level node as the holding place.
 */
#include "console/archive/tree/tree_changes.h"

#include <utility>
#include <vector>

#include "shared/text/codepage.h"

namespace console::archive::tree {
namespace {

bool HasMacNode(const TreeModel& model, const std::string& mac) {
  for (NodeHandle node : model.PreOrder()) {
    if (model.Kind(node) == kKindMac && model.Text(node) == mac) return true;
  }
  return false;
}

NodeHandle AddUnderHoldingPlace(TreeModel& model, const std::string& name, const std::string& mac) {
  NodeHandle holding = model.First();
  if (holding == kNoNode) holding = model.AddChild(kNoNode, HoldingPlaceText(), kKindDepartment);
  const NodeHandle computer = model.AddChild(holding, name, kKindComputer);
  model.AddChild(computer, mac, kKindMac);
  return computer;
}

// The holding node itself does not count, only what lies below it; an empty tree has no holding
// place.
bool InHoldingPlace(const TreeModel& model, NodeHandle node) {
  const NodeHandle holding = model.First();
  return holding != kNoNode && node != holding && model.IsAncestor(holding, node);
}

}  // namespace

std::string HoldingPlaceText() { return shared::text::Ru("Неоприходованная техника"); }

NodeHandle AddNewComputer(TreeStore& store, TreeModel& model, const std::string& name, const std::string& mac) {
  NodeHandle computer = kNoNode;
  store.Replayable([&]() -> TreeStore::Redo {
    computer = AddUnderHoldingPlace(model, name, mac);
    return [name, mac](TreeModel& again) {
      if (!HasMacNode(again, mac)) AddUnderHoldingPlace(again, name, mac);
    };
  });
  return computer;
}

void RecordPlacement(TreeStore& store, TreeModel& model, const std::function<void()>& place) {
  store.Replayable([&]() -> TreeStore::Redo {
    // Listed before place() runs, since afterwards a moved computer can no longer be told from one
    // that was never waiting.
    std::vector<std::pair<NodeHandle, std::string>> waiting;
    for (NodeHandle node : model.PreOrder()) {
      if (InHoldingPlace(model, node) && model.IsComputer(node)) waiting.emplace_back(node, model.ComputerMac(node));
    }
    place();
    // (MAC, UNO of the employee it went to)
    std::vector<std::pair<std::string, std::string>> moves;
    for (const auto& [node, mac] : waiting) {
      // A computer that was removed or still waits yields no move.
      if (!model.IsAlive(node) || InHoldingPlace(model, node)) continue;
      const NodeHandle parent = model.Parent(node);
      const TNodeRec* rec = parent == kNoNode ? nullptr : model.Record(parent);
      // A parent without a UNO could not be found again in another tree, so such a move is not
      // recorded.
      if (rec != nullptr && !rec->UNO.empty()) moves.emplace_back(mac, rec->UNO);
    }
    return [moves = std::move(moves)](TreeModel& again) {
      for (const auto& [mac, uno] : moves) {
        const NodeHandle employee = again.FindUno(uno);
        if (employee == kNoNode) continue;
        for (NodeHandle node : again.PreOrder()) {
          if (InHoldingPlace(again, node) && again.IsComputer(node) && again.ComputerMac(node) == mac) {
            again.Move(node, employee, -1);
            break;
          }
        }
      }
    };
  });
}

}  // namespace console::archive::tree
