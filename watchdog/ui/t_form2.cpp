/*
 * Copies nested view nodes from the core into a tree widget inside a dialog. Showing a view
 * replaces the tree's contents, while showing a configuration file appends to them; both fill the
 * tree through one recursive helper.
 */
#include "watchdog/ui/t_form2.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "shared/qt/qt_text.h"

namespace watchdog::ui {

using shared::qt::FromCp1251;
using shared::qt::Rus;

namespace {

// A null parent makes top-level items; deeper calls pass the item just created, and an empty child
// list ends the recursion.
void AddNodes(QTreeWidget* tree, QTreeWidgetItem* parent, const std::vector<core::ViewNode>& nodes) {
  for (const core::ViewNode& node : nodes) {
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, FromCp1251(node.text));
    AddNodes(tree, item, node.children);
  }
}

}  // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setObjectName("Form2");
  setWindowTitle(Rus("Просмотр"));
  tree_ = new QTreeWidget(this);
  tree_->setObjectName("CfgTree");
  tree_->setHeaderHidden(true);
  // Sizing to contents without stretching lets long texts scroll sideways instead of being cut
  // off.
  tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tree_->header()->setStretchLastSection(false);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName("OkButton");
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tree_);
  layout->addLayout(buttons);
  resize(560, 480);
}

void TForm2::ShowView(const core::ConfigView& view, bool expand_tree) {
  setWindowTitle(FromCp1251(view.caption));
  // Deletes the old items, so item pointers taken earlier through tree() become invalid.
  tree_->clear();
  AddNodes(tree_, nullptr, view.nodes);
  if (expand_tree) ExpandTree();
  if (tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
  tree_->setFocus();
}

// New items start collapsed even if ShowView expanded the tree; ExpandTree must run again
// afterwards to open them.
void TForm2::ShowCfgFile(const std::string& path) { AddNodes(tree_, nullptr, core::CfgFileNodes(path)); }

void TForm2::ExpandTree() { tree_->expandAll(); }

}  // namespace watchdog::ui
