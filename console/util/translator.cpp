/*
 * Supplies the console's texts in the chosen language. A scan of the language folder collects the
 * names found in the .lng files; selecting one opens its file, retranslates the forms and reports
 * the change. A message number is looked up in that file, then in the resource callback, and the
 * free Translate functions finally fall back to the caller's or the built-in text. Those functions
 * reach the translator through one global pointer, so they also work before it exists and after it
 * is gone.
 */
#include "console/util/translator.h"

#include <algorithm>
#include <map>
#include <optional>

#include "platform/api/file_system.h"
#include "platform/api/folder_files.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"

namespace console::util {
namespace {

// Ascending numbers; a number whose call sites use different texts has one entry per
// text, one after the other (variants 0, 1, ...). Numbers 242 and 249 name the
// program's web site, so their callers give the text.
constexpr BuiltInEntry kBuiltIn[] = {
    {13, "Отмена"},
    {101, "Зав.№"},
    {103, "Инв.№"},
    {104, "Пломба №"},
    {205, "Добавить"},
    {206, "Переместить"},
    {207, "Удалить"},
    {230, "Сделать закладку"},
    {232, "Удалить закладку"},
    {241, "Проверка новых версий программ"},
    {243, "Обнаружена новая версия программы "},
    {244, "Обнаружены новые версии программ !"},
    {245, "Новых версий программ не найдено."},
    {246, "Не могу загрузить данные!"},
    {246, "Ошибка загрузки данных"},
    {247, "Не могу получить данные об обновлениях"},
    {248, "Нет доступа в Internet"},
    {250, "Не могу сохранить данные!"},
    {250, "Ошибка записи данных"},
    {250, "Ошибка создания"},
    {251, "Данные о структуре предприятия обновились !\r\nЖелаете загрузить новые данные ?"},
    {252, "Многопользовательский доступ"},
    {1000, "Журналы..."},
    {1001, "Сводные журналы..."},
    {1002, "Ошибка смены версии !"},
    {1003, "Новая версия программы "},
    {1003, "Смена версии программы "},
    {1004, "Резервная копия "},
    {1005, " переименован в "},
    {1006, " как "},
    {1007, "Ошибка переименования"},
    {1007, "Ошибка создания "},
    {1007, "Ошибка создания резервной копии"},
    {1008, "в "},
    {1008, "\r\n в "},
    {1008, "\r\nВ "},
    {1009, "\r\nИз "},
    {1010, "Модель"},
    {1011, "ЗавНомер"},
    {1012, "Пломба"},
    {1013, "Инвентарный"},
    {1014, "ВыпЗадачи"},
    {1015, "ДПрихода"},
    {1016, "Стоимость"},
    {1017, "Поставщик"},
    {1018, "Накладная"},
    {1019, "ДГарантии"},
    {1020, "Помещение"},
    {1021, "РабМесто"},
    {1022, "Должность"},
    {1023, "Телефон"},
    {1024, "МатОтв"},
    {1025, "Edit1"},
    {1026, "Edit2"},
    {1027, "Edit3"},
    {1028, "Edit4"},
    {1030, "Ремонт"},
    {1030, "Ремонты"},
    {1031, "Модерн"},
    {1031, "Модернизации"},
    {1032, "Ремонтирующая организация"},
    {1033, "Характер неисправности"},
    {1034, "Стоимость ремонта"},
    {1035, "Дата получения из ремонта"},
    {1036, "Модернизируемый блок"},
    {1037, "Описание работ по модернизации"},
    {1038, "Стоимость работ"},
    {1039, "Кем проводились работы"},
    {1040, ":\r\nФайл конфигурации переносится из\r\n"},
    {1041, "начал работу "},
    {1042, "ВНИМАНИЕ ! Не найдена база данных "},
    {1042, "ВНИМАНИЕ ! Проблема :\r\nНе найдена база данных "},
    {1043, "Не могу найти dbf-файлы с данными !\r\nУкажите путь к базам данных программы"},
    {1044, "Файл не найден "},
    {1045, "Иконка будет заменена на стандартную"},
    {1046, "Чтение "},
    {1047, "Включена защита данных"},
    {1048, "СБОЙ! "},
    {1049, "Ошибка Image_Index в строке :"},
    {1050, "СБОЙ! Ошибка UNO в строке :"},
    {1051, "Сбой  при чтении\\обработке "},
    {1052, "ВНИМАНИЕ! Изменился индекс для"},
    {1053, "что может привести к потере дополнительных данных.\r\nПри возникновении проблем восстановите\r\n"},
    {1054, "из резервной копии\r\n"},
    {1055, "Запись "},
    {1056, " добавлен"},
    {1057, "закончил работу"},
    {1058, "Ошибка упаковки "},
    {1059, "Удалить запись "},
    {1060, " Удалено !"},
    {1061, "Эта запись имеет вложенные ветви.\r\nВначале удалите их."},
    {1062, "Перемещено "},
    {1063, " в "},
    {1064, " перемещен из "},
    {1065, "\r\nв выборку для перемещения ?"},
    {1067, "Контекст не найден"},
    {1068, "Сводка по "},
    {1069, "Загружено "},
    {1070, "Данный журнал более не ведется"},
    {1072, "Данные сохранены "},
    {1073, " -\r\nданные в архиве обновлены !"},
    {1075, "Выход"},
    {1075, "Готово!"},
    {1076, "Файл "},
    {1077, " удален "},
    {1077, "удален "},
    {1078, "Удалить файл конфигурации компьютера ?"},
    {1079, "Очистить требование на перемещение ?"},
    {1080, "Нет данных о перемещениях"},
    {1081, "Переиндексировать базу данных "},
    {1082, "Переиндексация базы данных "},
    {1083, "Ошибка открытия базы данных "},
    {1084, "Воспользуйтесь резервной копией "},
    {1085, "Работа программы будет завершена !"},
    {1086, "Изменено "},
    {1087, "MAC-адр.изменен "},
    {1089, " на "},
    {1090, " с "},
    {1091, "Удалить комментарий для "},
    {1092, "Удалить записи для\r\n"},
    {1093, "Создать новую запись в журнале"},
    {1094, "Записать изменения\r\nдополнительной информации ?"},
    {1095, "Изменение доп.данных для "},
    {1096, "Изменение журналов для "},
    {1097, "Дополнительно"},
    {1098, "Не выбрано поле для заполнения"},
    {1099, "Задайте справочники в Настройках программы"},
    {1100, "Данный отчет более не ведется"},
    {1101, "ПРЕДУПРЕЖДЕНИЕ : Никто из пользователей программы\r\nне будет иметь к ней полного доступа."},
    {1102, "\r\nперед "},
    {2000, "Параметр"},
    {2001, "Значение"},
    {2002, "Заменить\r\nна "},
    {2003, "Задайте справочники в Настройках программы"},
    {2032, "Компьютер"},
    {3007, "cтруктуре предприятия"},
    {3060, "любая"},
    {3061, "любой"},
    {3062, "Изменены настройки программы"},
    {3065, "Основные настройки программы"},
    {3072, "Удалить журнал "},
    {3073, "Прочтите внимательно -\r\n\r\nУдалить из архива ВСЕ ЗАПИСИ для\r\nжурнала "},
    {3074, "<задайте имя>"},
    {3075, "Удалять можно только последнюю строчку !"},
    {3080, "нет"},
    {3161, "Настройка прав доступа к программе"},
    {3162, "Настройка текстовых отчетов программы"},
    {3163, "Настройка параметров выборки данных для \"Отчеты - Ревизия\""},
    {3164, "Настройка параметров замены строк для \"Отчеты - Ревизия\""},
    {3166, "Правила для автоматического распределения новых компьютеров"},
    {3167, "Правила для автоматического наименования новых компьютеров"},
    {3168, "Настройка журналов для вкладки \"Дополнительно\""},
    {3169, "Настройка границ оценки эффективности компьютеров"},
    {3170, "Добавление дополнительных элементов в дерево структуры предприятия"},
    {3171, "Справочники вызываются на вкладке Дополнительно при нажатии на F1"},
    {3520, "Сводные данные по предприятию"},
    {3521, "На "},
    {3522, " учтено компьютеров - "},
    {3523, "Список материнских плат :"},
    {3524, "Список процессоров :"},
    {3525, "Распределение оперативной памяти :"},
    {3526, "Список операционных систем :"},
    {3527, "Список мониторов :"},
    {3528, "Список принтеров :"},
    {3529, "Компьютеров с ошибочной конфигурацией записей - "},
    {3530, "Приводов CD-Rom - "},
    {3531, " шт. Список :"},
    {3532, "Список по структуре предприятия :"},
    {3533, " шт."},
    {3534, "Задайте хоть одно \"зеленое\" поле для выборки !"},
    {3535, "Общая ревизия оргтехники на "},
    {3537, " ( минуточку...)"},
    {3538, "Создана база данных\r\n"},
    {3543, "Сводные данные по владельцам"},
    {3544, "Свод по программам "},
    {3545, "- идет сбор данных"},
    {3546, "- сортировка данных"},
    {3547, "- формирование данных о владельце"},
    {3548, " польз."},
    {3549, "Журнал "},
    {3550, "Модель : "},
    {3551, "Запись "},
    {3552, "Дата составления : "},
    {4020, "Ошибка чтения или неверный INI-файл"},
    {4021, "НЕВЕРНО:"},
    {4022, "Укажите путь к файлам Mevrix.ini !"},
    {4023, "Сохранить изменения конфигурации ?"},
    {4024, "Изменены настройки "},
    {4025, "Неверная строка №"},
    {4026, " (нет =)"},
    {4027, "Запуск доп.программ запрещен в секции [Модули]!"},
    {4028, "Данные выводятся как"},
    {4150, "Для заполнения перечня каталогов нажмите на кнопку \"Добавить\""},
    {4150, "Кнопками \"Добавить\"-\"Удалить\"\r\nзаполните перечень каталогов !"},
    {4151, "Обнаружены дублирующиеся инвентарные номера (см.протокол)!"},
    {4152, "ВНИМАНИЕ ! Дублируются инвентарные номера :"},
    {4153, "Неверный каталог "},
    {4154, "Обработано файлов - "},
    {4155, "протокол инвентаризации сохранен в"},
    {4200, "Синхронизировать инвентарные номера оргтехники\r\nв структуре предприятия и в базе доп.данных ?"},
    {4201, "Результаты проверки инвентарных номеров"},
    {4202, ".Инв.№ "},
    {4203, " дублируется с :"},
    {4204, "Обнаружены дублирующиеся инвентарные номера !\r\nПодробности смотри в \r\n"},
    {4205, "Проверено "},
    {4206, " записей.\r\nиз них содержат инвентарные номера - "},
    {4207, "Ошибок не обнаружено."},
    {4250, "Не заполнено поле для добавления"},
    {4300, "Создать каталог\r\n"},
    {4301, "Ошибочный каталог\r\n"},
    {4303, "Проверка текущих баз данных..."},
    {4304, "Поиск файлов в "},
    {4305, "Перенос данных во временный каталог"},
    {4306, "Ошибка удаления файла "},
    {4307, " во временном каталоге"},
    {4307, " во временный каталог"},
    {4308, "Ошибка копирования файла "},
    {4309, "Добавление новых данных..."},
    {4310, "Упаковка базы данных.."},
    {4311, "Протокол сохранен в "},
    {4312, "!!! Дублируется MAC-адрес :"},
    {4313, "Вы действительно хотите очистить\r\nбазу конфигураций компьютеров\r\nот неиспользуемых MAC-адресов ?"},
    {4314, "Чистка базы "},
    {4315, "Начали "},
    {4316, "- удаляем записи для MAC-адреса "},
    {4317, "Уже учтено сетевых компьютеров : "},
    {4318, "Новый МАС-адрес "},
    {4319, "Новый файл конфигурации "},
    {4320, " из "},
    {4321, "Ошибочный MAC-адрес"},
    {4322, "Добавлено в"},
    {4323, "новых компьютеров : "},
    {4324, "Попытаться распределить неучтенные компьютеры ?"},
    {4325, "Распределение неучтенных компьютеров..."},
    {4326, "Компьютер "},
    {4327, " закреплен за "},
    {4328, ">>> Не смог автораспределить компьютер "},
    {4329, "шаблон поиска в структуре предприятия"},
    {4330, "сформирован из"},
    {4331, "Распределено компьютеров "},
    {4350, "Неверный индекс :"},
    {4351, " строка "},
    {4352, "Ошибок индекса не найдено"},
    {4500, "Настройка отчета"},
    {4501, "Сохранить изменения в "},
    {4502, "Создать пример шаблона отчета ?"},
    {4503, "Левая граница текста"},
    {4505, "Неверное значение"},
    {4516, "Счетчик строк"},
    {4600, "Формирование закончено!"},
    {4601, "Параметры инвентарной ведомости сохранены!"},
    {4602, "Все файлы"},
    {4603, "Текстовые файлы"},
    {4604, "DBF-файлы"},
    {4605, "Конфигурации инвентарн. ведом."},
    {4606, "Ini-файлы"},
    {5154, "Обработано файлов конфигураций : "},
};

// The table is converted once, on the first call, and stays for the rest of the program.
const std::map<int, std::vector<std::string>>& BuiltInTable() {
  static const std::map<int, std::vector<std::string>> table = [] {
    std::map<int, std::vector<std::string>> converted;
    // The order of entries with the same number is their variant number, which callers pass: 1008
    // has variants 0 to 2. A text inserted before another one shifts the variants behind it.
    for (const BuiltInEntry& entry : kBuiltIn) converted[entry.number].push_back(shared::text::Ru(entry.utf8));
    return converted;
  }();
  return table;
}

constexpr const char* kStrings = "Strings";

// Does not own the object. Create sets it, the destructor clears it, and the caller of Create
// holds the only owning pointer.
TuxTranslator* g_instance = nullptr;
// The index SelectLanguage remembered while no translator existed.
std::optional<int> g_remembered_index;

// The folded names decide and the raw bytes only break a tie, so "b" sorts between "A" and "C".
bool LessNoCase(const std::string& a, const std::string& b) {
  const std::string fa = shared::text::FoldCase(a);
  const std::string fb = shared::text::FoldCase(b);
  return fa != fb ? fa < fb : a < b;
}

// Empty items are kept because the place of an item tells which tab or column it belongs to:
// "a||b" gives "a", "" and "b". A text without a bar is a single item, and so is an empty text.
Lines SplitItems(const std::string& text) {
  Lines items;
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find('|', start);
    items.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return items;
}

}  // namespace

std::span<const BuiltInEntry> BuiltInEntries() { return kBuiltIn; }

// Gives a reference to static data in every case, so it stays valid. An unknown number or a
// variant out of range gives the empty text.
const std::string& BuiltInText(int number, int variant) {
  static const std::string empty;
  const auto& table = BuiltInTable();
  const auto it = table.find(number);
  if (it == table.end() || variant < 0 || variant >= static_cast<int>(it->second.size())) return empty;
  return it->second[static_cast<size_t>(variant)];
}

shared::Result<std::unique_ptr<TuxTranslator>> TuxTranslator::Create(std::string program_folder) {
  // Refuses a second translator only while the first one lives; once that is destroyed, Create
  // works again.
  if (g_instance != nullptr) return shared::Error{"Only one instance of TuxLanguage is allowed", ""};
  std::unique_ptr<TuxTranslator> translator(new TuxTranslator(std::move(program_folder)));
  g_instance = translator.get();
  // Already selects a language. The caller does not hold the object yet and so cannot have
  // attached callbacks in time for this first selection.
  translator->Rescan();
  return translator;
}

TuxTranslator* TuxTranslator::Instance() { return g_instance; }

// Resolving an empty path makes the program folder the language folder until SetDirectory names
// another. The second initializer reads program_folder_, so that member must be declared before
// resolved_directory_.
TuxTranslator::TuxTranslator(std::string program_folder)
    : program_folder_(std::move(program_folder)),
      resolved_directory_(IncludeBackslash(MakeAbsolutePath("", program_folder_))) {}

TuxTranslator::~TuxTranslator() {
  if (g_instance == this) g_instance = nullptr;
  // The remembered index goes with the translator: the next one starts with the first language
  // unless SelectLanguage is called in between.
  g_remembered_index.reset();
}

// directory_ keeps the text as given, while files are accessed through resolved_directory_, which
// is worked out against the program folder and ends with a separator. The rescan does not try to
// keep the current language by name; it selects by the remembered index or takes the first.
void TuxTranslator::SetDirectory(std::string value) {
  directory_ = std::move(value);
  resolved_directory_ = IncludeBackslash(MakeAbsolutePath(directory_, program_folder_));
  Rescan();
}

// Rebuilds the lists of languages from the folder and selects one again. language_files_ pairs
// each language with its file in the order found, while sorted_names_ holds the names in the order
// that language indexes refer to.
void TuxTranslator::Rescan() {
  language_files_.clear();
  sorted_names_.clear();
  // A folder without languages leaves none selected rather than the old folder's.
  file_.reset();
  language_.clear();
  language_index_ = -1;
  lang_res_offset_ = 0;
  for (const std::string& name : platform::FindFilesByExtension(resolved_directory_, ".lng")) {
    // Opened just to read the language's name and closed again at the end of the pass;
    // SetLanguageByName opens the chosen file anew. Files that cannot be opened or that give no
    // name are passed over.
    auto file = TuxIniFile::Create(resolved_directory_ + name, true);
    if (!file.ok()) continue;
    std::string language = (*file)->ReadString(kStrings, "LanguageName", "");
    if (language.empty()) continue;
    const auto at = std::lower_bound(sorted_names_.begin(), sorted_names_.end(), language, LessNoCase);
    if (at == sorted_names_.end() || !shared::text::EqualNoCase(*at, language)) sorted_names_.insert(at, language);
    // Added even when the name is listed already. SetLanguageByName takes the first pair that
    // matches, so of two files with the same language name the one found first is used.
    language_files_.emplace_back(std::move(language), name);
  }
  // With no language found, the cleared state above stays, no callback runs, and Translate answers
  // with default texts.
  if (sorted_names_.empty()) return;
  // The index was stored unchecked, so its range is tested here: with 3 languages 0 to 2 are
  // accepted and anything else selects 0. It is not used up, so a later rescan applies it again.
  const bool remembered_fits = g_remembered_index && *g_remembered_index >= 0 && *g_remembered_index < LanguageCount();
  SetLanguage(remembered_fits ? *g_remembered_index : 0);
}

// The index counts in sorted_names_, not in the order of the files. One out of range leaves the
// current language as it is.
void TuxTranslator::SetLanguage(int index) {
  if (index < 0 || index >= LanguageCount()) return;
  SetLanguageByName(sorted_names_[static_cast<size_t>(index)]);
}

// Switches the language in a fixed order: names and index, resource offset, file, forms, and last
// the notification. The name is compared without regard to case, and an unknown one changes
// nothing.
void TuxTranslator::SetLanguageByName(std::string_view name) {
  const auto pair = std::find_if(language_files_.begin(), language_files_.end(),
                                 [&](const auto& entry) { return shared::text::EqualNoCase(entry.first, name); });
  if (pair == language_files_.end()) return;
  const auto sorted = std::find_if(sorted_names_.begin(), sorted_names_.end(),
                                   [&](const std::string& entry) { return shared::text::EqualNoCase(entry, name); });
  // Needs no test for a miss: Rescan makes sure that each language in language_files_ has a match,
  // apart from case, in sorted_names_. The spelling kept is the one from the sorted list.
  language_ = *sorted;
  language_index_ = static_cast<int>(sorted - sorted_names_.begin());
  // Cleared before the callback so that no offset of the previous language carries over, and
  // settled before the forms are translated, because Text adds it to the message number.
  lang_res_offset_ = 0;
  if (on_lang_res_offset_) on_lang_res_offset_(language_, language_index_, lang_res_offset_);
  // Dropped before the new file is tried. If that one has vanished or cannot be read, lookups go
  // on to the resource strings instead of showing the previous language.
  file_.reset();
  const std::string path = resolved_directory_ + pair->second;
  if (platform::FileExists(path)) {
    auto file = TuxIniFile::Create(path, true);
    if (file.ok()) file_ = std::move(*file);
  }
  // Must follow the opening of the file, from which TranslateForm takes its texts.
  if (form_source_) {
    for (TranslatableComponent* form : form_source_()) {
      if (form != nullptr) TranslateForm(*form);
    }
  }
  // Comes last, so whoever is notified finds the forms already translated.
  if (on_set_language_) on_set_language_(language_, language_index_);
}

void TuxTranslator::SelectNextLanguage() {
  if (LanguageCount() == 0) return;
  // With 3 languages the indexes run 0, 1, 2, 0; from -1, when none is selected, it goes to 0.
  SetLanguage(language_index_ + 1 < LanguageCount() ? language_index_ + 1 : 0);
}

std::string TuxTranslator::LanguageFilesNotFoundText() const {
  // The folder already ends with a separator, so the pattern can follow directly.
  return resolved_directory_ + "*.lng file(s) not found !";
}

// An empty entry in the file counts as missing, and the result is empty when the resource strings
// have nothing either; Translate takes that as the sign to use its default.
std::string TuxTranslator::Text(int number) {
  std::string text = file_ ? file_->ReadString(kStrings, std::to_string(number), "") : std::string();
  // The offset applies to resources only. With an offset of 5000, message 13 is key "13" in the
  // file but resource 5013.
  if (text.empty() && resource_strings_) text = resource_strings_(number + lang_res_offset_);
  // An entry of the file is a single line, so "||" stands for a line break in it.
  return ReplaceAll(text, "||", "\r\n");
}

// The component's own entry wins over the text its tag points to. Only the tag's text passes
// through Text, so "||" becomes a line break there but stays as it is in an entry read directly.
std::string TuxTranslator::EntryFor(const std::string& section, const std::string& key, int tag) {
  std::string text = file_ ? file_->ReadString(section, key, "") : std::string();
  if (text.empty() && tag > 0 && use_tag_) text = Text(tag);
  return text;
}

// The form's own text is stored under "Self" in the section named after its class; its components
// have their entries in the section of their owner's class.
void TuxTranslator::TranslateForm(TranslatableComponent& form) {
  std::string text = EntryFor(form.ClassName(), "Self", form.Tag());
  bool handled = false;
  if (on_update_component_) on_update_component_(form, text, handled);
  // Leaves the components untranslated as well, so a callback that reports a form as handled takes
  // over all of it.
  if (handled) return;
  if (!text.empty()) {
    // "Open~Open a file" gives the caption "Open" and the hint "Open a file". Without "~" the
    // whole text is the caption and the hint is set to empty.
    form.SetCaption(TextBefore(text, '~'));
    form.SetHint(TextAfter(text, '~'));
  }
  // Reached even when the form has no text of its own. Only the components the form lists are
  // visited; there is no descent into theirs.
  for (TranslatableComponent* component : form.OwnedComponents()) {
    if (component != nullptr) TranslateComponent(*component);
  }
}

void TuxTranslator::TranslateComponent(TranslatableComponent& component) {
  const std::string owner = component.OwnerClassName();
  // A component without an owner class is looked up by name in the section that also holds the
  // numbered messages.
  std::string text = EntryFor(owner.empty() ? kStrings : owner, component.Name(), component.Tag());
  bool handled = false;
  if (on_update_component_) on_update_component_(component, text, handled);
  // The callback above runs for an empty text too, so it can deal with components that have no
  // entry. If it does not, they keep the caption and hint they have.
  if (handled || text.empty()) return;
  ApplyText(component, text);
}

void TuxTranslator::ApplyText(TranslatableComponent& component, const std::string& text) {
  using Kind = TranslatableComponent::Kind;
  const Kind kind = component.ComponentKind();
  if (kind == Kind::kPageControl || kind == Kind::kListView || kind == Kind::kTabControl) {
    const Lines items = SplitItems(text);
    // Surplus texts are ignored and surplus items keep their captions: 3 texts for 5 tabs change
    // the first 3.
    const int count = std::min(static_cast<int>(items.size()), component.ItemCount());
    for (int i = 0; i < count; ++i) {
      const std::string& item = items[static_cast<size_t>(i)];
      // Only the pages of a page control have hints here; for the other two kinds a "~" stays part
      // of the caption.
      if (kind == Kind::kPageControl) {
        component.SetItemCaption(i, TextBefore(item, '~'));
        component.SetItemHint(i, TextAfter(item, '~'));
      } else {
        component.SetItemCaption(i, item);
      }
    }
    // The control's own caption and hint stay as they are, as the text was meant for its items.
    return;
  }
  component.SetCaption(TextBefore(text, '~'));
  component.SetHint(TextAfter(text, '~'));
}

std::string Translate(int number, std::string_view default_text) {
  TuxTranslator* translator = TuxTranslator::Instance();
  // With no languages found the default is used at once, without asking the resource strings.
  if (translator != nullptr && translator->LanguageCount() > 0) {
    std::string text = translator->Text(number);
    if (!text.empty()) return text;
  }
  return std::string(default_text);
}

// Falls back to variant 0, so a call site that needs another variant has to pass its text. A
// number that the built-in table lacks, such as 242, gives an empty text when the translator has
// none.
std::string Translate(int number) { return Translate(number, BuiltInText(number)); }

Lines TranslateList(int base, const Lines& defaults) {
  Lines texts;
  texts.reserve(defaults.size());
  // Numbers run on from the base in the order of the defaults: base 2000 with 3 texts asks for
  // 2000, 2001 and 2002.
  for (size_t i = 0; i < defaults.size(); ++i) texts.push_back(Translate(base + static_cast<int>(i), defaults[i]));
  return texts;
}

void SelectLanguage(int index) {
  if (TuxTranslator* translator = TuxTranslator::Instance()) {
    translator->SetLanguage(index);
  } else {
    // Only the latest choice is kept. It takes effect when Create scans the folder, provided that
    // it fits the languages found there.
    g_remembered_index = index;
  }
}

}  // namespace console::util
