#pragma once

// The list of node kinds with their icons, as the add-node and change-kind dialogs show it.

#include <QListWidget>
#include <vector>

#include "console/util/node_types.h"

namespace console::ui {

// One item per kind (the kind in Qt::UserRole), tall enough for the whole list up to a
// few extra kinds, at least `min_width` wide.
QListWidget* MakeTypeList(QWidget* parent, const std::vector<console::util::NodeType>& types, int min_width);

}  // namespace console::ui
