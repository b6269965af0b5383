#include "console/ui/common/view_icons.h"

#include <QCoreApplication>
#include <QString>
#include <memory>
#include <vector>

#include "console/view/icons.h"

// A resource list of a static library is registered by hand: nothing else refers to it.
static void InitViewIconResources() { Q_INIT_RESOURCE(view_icons); }

namespace console::ui {

namespace {

// The icons hold pixmaps, which must go before the application does.
std::unique_ptr<std::vector<QIcon>>& StorePointer() {
  static std::unique_ptr<std::vector<QIcon>> store;
  return store;
}

void DropStore() { StorePointer().reset(); }

const std::vector<QIcon>& Store() {
  auto& store = StorePointer();
  if (!store) {
    InitViewIconResources();
    store = std::make_unique<std::vector<QIcon>>();
    for (int icon = 0; icon < console::view::kViewIconCount; ++icon) {
      QIcon entry;
      for (int size : {16, 32, 64}) entry.addFile(QStringLiteral(":/view_icons/view%1_%2.png").arg(icon).arg(size));
      store->push_back(entry);
    }
    if (QCoreApplication::instance() != nullptr) qAddPostRoutine(DropStore);
  }
  return *store;
}

}  // namespace

QIcon ViewIconOf(int icon) {
  const std::vector<QIcon>& store = Store();
  return icon >= 0 && icon < static_cast<int>(store.size()) ? store[icon] : store[console::view::kIconPlain];
}

QPixmap ViewIconPixmap(int icon, int size, qreal device_pixel_ratio) {
  return ViewIconOf(icon).pixmap(QSize(size, size), device_pixel_ratio);
}

}  // namespace console::ui
