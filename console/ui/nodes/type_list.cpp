/*
 * Builds a single-selection list with an icon, a caption and the stored kind for each given type,
 * sized to its contents.
 */
#include "console/ui/nodes/type_list.h"

#include <algorithm>

#include "console/ui/common/node_icons.h"
#include "console/ui/common/ui_text.h"

namespace console::ui {

QListWidget* MakeTypeList(QWidget* parent, const std::vector<console::util::NodeType>& types, int min_width) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QStringLiteral("ListView1"));
  list->setIconSize(QSize(kSmallIcon, kSmallIcon));
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  for (const auto& type : types) {
    auto* item = new QListWidgetItem(NodeIcon(type.kind), FromSystem(type.caption), list);
    item->setData(Qt::UserRole, type.kind);
  }
  // At most 18 rows count towards the minimum height: 25 types ask for room for 18, and the others
  // are reached by scrolling.
  const int rows = std::min<int>(static_cast<int>(types.size()), 18);
  list->setMinimumHeight(list->sizeHintForRow(0) * rows + 2 * list->frameWidth() + 2);
  list->setMinimumWidth(std::max(min_width, list->sizeHintForColumn(0) + 30));
  return list;
}

}  // namespace console::ui
