/*
 * Serves icons by kind number from one store that is built on first use. Whichever accessor runs
 * first loads the built-in pictures and the program's icon from the resources. SetExtraIcons then
 * replaces the list that continues the numbering behind the built-in kinds. A lookup tries the
 * built-in range, then the extra range, then falls back to kFallbackKind.
 */
#include "console/ui/common/node_icons.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QString>
#include <memory>

#include "console/util/node_types.h"
#include "shared/qt/qt_text.h"

// A resource list of a static library is registered by hand: nothing else refers to it.
static void InitNodeIconResources() { Q_INIT_RESOURCE(node_icons); }

namespace console::ui {

namespace {

struct IconStore {
  std::vector<QIcon> built_in;  // index kind - 1
  std::vector<QIcon> extra;     // index kind - 14
  std::vector<bool> extra_stand_in;
  QIcon program;
};

// The icons hold pixmaps, which must go before the application does.
std::unique_ptr<IconStore>& StorePointer() {
  static std::unique_ptr<IconStore> store;
  return store;
}

void DropStore() { StorePointer().reset(); }

// The drop routine is registered only when an application object exists, since it runs as that
// object goes down. After a drop, the next call would build the store again.
IconStore& Store() {
  auto& store = StorePointer();
  if (!store) {
    InitNodeIconResources();
    store = std::make_unique<IconStore>();
    for (int kind = 1; kind <= console::util::kBuiltInKinds; ++kind) {
      QIcon icon;
      for (int size : {16, 32, 64}) icon.addFile(QStringLiteral(":/node_icons/kind%1_%2.png").arg(kind).arg(size));
      store->built_in.push_back(icon);
    }
    for (int size : {16, 32, 48, 64}) store->program.addFile(QStringLiteral(":/node_icons/ordla_%1.png").arg(size));
    if (QCoreApplication::instance() != nullptr) qAddPostRoutine(DropStore);
  }
  return *store;
}

QIcon IconFromFile(const QString& path) {
  QImageReader reader(path);
  const QImage image = reader.read();
  if (image.isNull()) return {};
  QIcon icon;
  for (int size : {kSmallIcon, kLargeIcon, 2 * kLargeIcon}) {
    icon.addPixmap(QPixmap::fromImage(image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  }
  return icon;
}

}  // namespace

void SetExtraIcons(const std::vector<console::archive::AddIcon>& icons) {
  IconStore& store = Store();
  store.extra.clear();
  store.extra_stand_in.clear();
  for (const auto& entry : icons) {
    QIcon icon = entry.path.empty() ? QIcon() : IconFromFile(shared::qt::FromCp1251(entry.path));
    const bool stand_in = icon.isNull();
    // A failed file still takes its place in both lists, so the entries after it keep their kind
    // numbers.
    store.extra.push_back(stand_in ? store.built_in[console::util::kFallbackKind - 1] : icon);
    store.extra_stand_in.push_back(stand_in);
  }
}

int HighestKind() { return console::util::kBuiltInKinds + static_cast<int>(Store().extra.size()); }

bool IsStandIn(int kind) {
  const IconStore& store = Store();
  const int index = kind - console::util::kBuiltInKinds - 1;
  return index >= 0 && index < static_cast<int>(store.extra.size()) && store.extra_stand_in[index];
}

QIcon NodeIcon(int kind) {
  const IconStore& store = Store();
  if (kind >= 1 && kind <= console::util::kBuiltInKinds) return store.built_in[kind - 1];
  const int index = kind - console::util::kBuiltInKinds - 1;
  if (index >= 0 && index < static_cast<int>(store.extra.size())) return store.extra[index];
  return store.built_in[console::util::kFallbackKind - 1];
}

QPixmap NodeIconPixmap(int kind, int size, qreal device_pixel_ratio) {
  return NodeIcon(kind).pixmap(QSize(size, size), device_pixel_ratio);
}

QIcon ProgramIcon() { return Store().program; }

}  // namespace console::ui
