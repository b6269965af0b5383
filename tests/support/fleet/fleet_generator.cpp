/*
 * Composes each computer's configuration file in memory, then writes the finished set to disk as a
 * separate step. MakeFleet gives each file its own random stream, draws a Machine from it and
 * hands both to the section builders, so the addresses, person and times agree wherever they
 * recur. Builders share that stream, so an added or removed draw changes what later draws in the
 * same file return. The software list is built after the other sections because it fills the space
 * they leave, the signature covers the assembled text, and deliberate damage comes last.
 */
#include "tests/support/fleet/fleet_generator.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "shared/ini/profile_file.h"
#include "shared/signature/make_signature.h"
#include "shared/text/codepage.h"

namespace test_support::fleet {
namespace {

using shared::text::Ru;
using Texts = std::vector<std::string>;

// mt19937 is fixed by the standard, the distributions are not; so every draw is
// taken straight from the engine to keep a seed's fleet identical everywhere.
class Rng {
 public:
  explicit Rng(unsigned seed) : engine_(seed) {}
  // Gives 0 to n - 1. For n = 0 it returns 0 without taking a draw, which also avoids a division
  // by zero.
  unsigned Below(unsigned n) { return n == 0 ? 0 : engine_() % n; }
  // Both ends are included: Between(90, 253) asks Below for 164 values, 0 to 163, and adds 90.
  // high must not be less than low.
  int Between(int low, int high) { return low + static_cast<int>(Below(static_cast<unsigned>(high - low + 1))); }
  // Takes one draw whatever the outcome; Chance(30) is true for 0 to 29.
  bool Chance(unsigned percent) { return Below(100) < percent; }
  // The list must not be empty, since Below(0) would still lead to element 0. The result refers
  // into the list, so a caller that passes a temporary vector has to copy or use the value within
  // the same expression.
  template <typename T>
  const T& Pick(const std::vector<T>& items) { return items[Below(static_cast<unsigned>(items.size()))]; }

 private:
  std::mt19937 engine_;
};

struct Person {
  std::string surname, first_name, patronymic, login;
};

struct Department {
  const char* name;  // UTF-8
  const char* host_prefix;
};

// The list is static, so the department pointer kept in each Machine stays valid after the call.
const std::vector<Department>& Departments() {
  static const std::vector<Department> list = {
      {"Бухгалтерия", "BUH"},          {"Отдел кадров", "KADR"},    {"Планово-экономический отдел", "PEO"},
      {"Склад № 2", "SKLAD"},          {"Канцелярия", "KANC"},      {"Юридический отдел", "URIST"},
      {"Отдел снабжения", "SNAB"},     {"Приёмная", "PRIEM"},       {"Отдел информационных технологий", "IT"},
      {"Производственный отдел", "PROIZV"}};
  return list;
}

// Draws the sex first and lets it choose the endings of all the name parts. Every surname in the
// table ends in -ов or -ев, so the feminine form is just one added letter, in the Russian text and
// in the login alike: IVANOV becomes IVANOVA. A surname of another pattern would need its own
// feminine form.
Person MakePerson(Rng& rng) {
  struct Name {
    const char* ru;
    const char* latin;
  };
  static const std::vector<Name> surnames = {
      {"Иванов", "IVANOV"},   {"Петров", "PETROV"},     {"Сидоров", "SIDOROV"}, {"Кузнецов", "KUZNECOV"},
      {"Смирнов", "SMIRNOV"}, {"Соколов", "SOKOLOV"},   {"Фёдоров", "FEDOROV"}, {"Морозов", "MOROZOV"},
      {"Волков", "VOLKOV"},   {"Лебедев", "LEBEDEV"},   {"Семёнов", "SEMENOV"}, {"Егоров", "EGOROV"},
      {"Козлов", "KOZLOV"},   {"Степанов", "STEPANOV"}, {"Орлов", "ORLOV"},     {"Белов", "BELOV"}};
  static const Texts men = {"Иван", "Пётр", "Сергей", "Алексей", "Дмитрий", "Андрей", "Николай", "Михаил", "Юрий"};
  static const Texts women = {"Ольга", "Елена", "Татьяна", "Наталья", "Ирина", "Светлана", "Галина", "Людмила"};
  // Fathers' names with the endings of a son and of a daughter.
  static const std::vector<std::pair<const char*, const char*>> patronymics = {
      {"Иванович", "Ивановна"},       {"Петрович", "Петровна"},     {"Сергеевич", "Сергеевна"},
      {"Алексеевич", "Алексеевна"},   {"Николаевич", "Николаевна"}, {"Михайлович", "Михайловна"},
      {"Владимирович", "Владимировна"}, {"Юрьевич", "Юрьевна"}};
  const bool woman = rng.Chance(50);
  const Name& surname = rng.Pick(surnames);
  const auto& patronymic = rng.Pick(patronymics);
  Person person;
  person.surname = Ru(surname.ru) + (woman ? Ru("а") : "");
  person.first_name = Ru(woman ? rng.Pick(women) : rng.Pick(men));
  person.patronymic = Ru(woman ? patronymic.second : patronymic.first);
  person.login = std::string(surname.latin) + (woman ? "A" : "");
  return person;
}

// Gives exactly the asked number of digits: short values are padded with zeros and higher digits
// are dropped, so Hex(0x00A0C9, 6) is "00A0C9". It fills from the right, taking the lowest four
// bits each time.
std::string Hex(unsigned value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = kDigits[value & 15];
  return text;
}

// Card makers' prefixes as they appear in an office; all begin with byte 00.
const std::vector<unsigned>& MakerPrefixes() {
  static const std::vector<unsigned> list = {0x00A0C9, 0x00E04C, 0x001B21, 0x0050BA, 0x00D0B7,
                                             0x00055D, 0x000AE6, 0x0013D4, 0x001731, 0x00C026};
  return list;
}

// Addresses are unique across the fleet: the card number runs through a bijection of
// 24 bits (an odd multiplier), so neighbours do not look alike and never collide.
std::string MacAddress(unsigned seed, unsigned card_number, Rng& rng) {
  // Unsigned overflow does no harm, because only the low 24 bits are kept. With seed 1, card 0
  // gives 05BD1E and card 1 gives A3F497. The seed only shifts the sequence, so tails stay
  // distinct as long as the card numbers differ and are below 2^24.
  const unsigned tail = (card_number * 0x9E3779u + seed * 0x5BD1Eu) & 0xFFFFFFu;
  return Hex(rng.Pick(MakerPrefixes()), 6) + Hex(tail, 6);
}

// Sizes as the agent prints them: thousands split by a no-break space of code page 1251.
std::string Megabytes(int mb) {
  std::string digits = std::to_string(mb);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes before a digit when the digits left, including it, are a multiple of three:
    // 40000 is split at i = 2, with three left, and 512 is not split at all.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += '\xA0';
    text += digits[i];
  }
  return text;
}

// Pads to two digits but never cuts, so callers reduce larger numbers first.
std::string TwoDigits(unsigned value) { return (value < 10 ? "0" : "") + std::to_string(value); }

struct Day {
  std::chrono::sys_days date;
  // Pads day and month, as in 05.03.2004; used for log, change and signature stamps.
  std::string Short() const {
    const std::chrono::year_month_day ymd{date};
    return TwoDigits(static_cast<unsigned>(ymd.day())) + "." + TwoDigits(static_cast<unsigned>(ymd.month())) + "." +
           std::to_string(static_cast<int>(ymd.year()));
  }
  // Leaves the day unpadded but pads the month, so the same date reads 5.03.2004 here. The two
  // formats are not interchangeable.
  std::string RecordDate() const {
    const std::chrono::year_month_day ymd{date};
    return std::to_string(static_cast<unsigned>(ymd.day())) + "." + TwoDigits(static_cast<unsigned>(ymd.month())) +
           "." + std::to_string(static_cast<int>(ymd.year()));
  }
};

// Hours run from 8 to 17, so runs fall within a working day.
std::string Clock(Rng& rng) {
  return TwoDigits(rng.Below(10) + 8) + ":" + TwoDigits(rng.Below(60)) + ":" + TwoDigits(rng.Below(60));
}

// Accumulates one INI section as text. The header is written on construction, so a section without
// keys still appears in the file. Keys keep the order in which they are added and are not checked
// for duplicates; names and values must already be in code page 1251.
class Section {
 public:
  explicit Section(std::string name) : text_("[" + name + "]\r\n") {}
  void Add(const std::string& key, const std::string& value) { text_ += key + "=" + value + "\r\n"; }
  void AddList(const std::string& prefix, const Texts& values) {
    for (size_t i = 0; i < values.size(); ++i) Add(prefix + std::to_string(i), values[i]);
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

const Texts& SoftwareNames() {
  static const Texts list = {
      "Microsoft Office XP Professional", "Adobe Acrobat Reader 5.1", "WinRAR archiver", "1C:Enterprise 7.7",
      "Консультант Плюс", "Гарант-Максимум", "ABBYY FineReader 7.0", "Kaspersky Anti-Virus Personal",
      "Mozilla Firefox", "The Bat! v2.12", "Far Manager 1.70", "Total Commander 6.53", "ICQ Lite",
      "Microsoft .NET Framework 1.1", "DirectX 9.0c", "Windows Media Player 10", "Adobe Photoshop 7.0",
      "CorelDRAW 11", "Punto Switcher 2.9", "Lingvo 10", "Nero Burning ROM", "WinZip 9.0", "Opera 7.54",
      "Клиент-банк Сбербанка", "Налогоплательщик ЮЛ", "Консультант: Бухгалтерия", "Outlook Express 6",
      "Microsoft Visio 2002", "QuickTime 6.5", "Java 2 Runtime Environment SE v1.4.2"};
  return list;
}

// Adds lines until the budget is used up, so the result overshoots by less than one line; a budget
// of 0 gives an empty list.
Texts MakeSoftware(Rng& rng, size_t budget) {
  Texts soft;
  size_t used = 0;
  while (used < budget) {
    std::string line = Ru(rng.Pick(SoftwareNames()));
    if (rng.Chance(60)) line += " " + std::to_string(rng.Between(1, 12)) + "." + std::to_string(rng.Between(0, 99));
    if (rng.Chance(40)) line += " ProductID " + Hex(rng.Below(0xFFFFF), 5) + "-OEM-" + std::to_string(rng.Between(1000000, 9999999)) + "-" + Hex(rng.Below(0xFFFFF), 5);
    if (rng.Chance(30)) line += " KB" + std::to_string(rng.Between(800000, 899999)) + " update of " + Hex(rng.Below(0xFFFFFF), 6);
    // The 16 stands for the rest of the line in the file: "Win_Soft_", "=" and CR LF take 12
    // bytes, and the index takes the others, exactly four when it has four digits. The size has to
    // be read before the line is moved away.
    used += line.size() + 16;
    soft.push_back(std::move(line));
  }
  return soft;
}

// Facts that more than one section repeats are drawn once and kept here, so that the sections of a
// file do not contradict each other.
struct Machine {
  Person person;
  const Department* department = nullptr;
  std::string computer_name;
  // The first address names the file and goes under MAC_Addr; the others become MAC_Addr1,
  // MAC_Addr2 and so on.
  Texts macs;
  std::string ip;
  int memory_mb = 0;
  int cpu_mhz = 0;
  std::string cpu;
  Day record_day;
  std::string last_run_clock;  // the run that wrote the file: log, last changes and signature agree
};

// Takes no random draws, so leaving the addresses out for a broken file does not alter the rest of
// its contents.
std::string InfoSection(const Machine& m, bool with_mac) {
  Section info("Info");
  if (with_mac) {
    for (size_t i = 0; i < m.macs.size(); ++i) info.Add(i == 0 ? "MAC_Addr" : "MAC_Addr" + std::to_string(i), m.macs[i]);
  }
  info.Add("Current_User_Name", m.person.login);
  info.Add("Computer_Name", m.computer_name);
  info.Add("IP_Addr", m.ip + " Host: " + m.computer_name);
  info.Add("System", "Windows XP build 2600/Service Pack 2,Russian");
  info.Add("Param_0", "\\\\SERVER\\INVENT\\mevrix.exe v.1.33");
  info.Add("Param_1", m.person.surname);
  info.Add("Param_2", m.person.first_name);
  info.Add("Param_3", m.person.patronymic);
  info.Add("Param_4", Ru(m.department->name));
  info.Add("Record_Date", m.record_day.RecordDate());
  return info.text();
}

std::string ComputerSection(const Machine& m, Rng& rng) {
  static const Texts bioses = {"Award Modular BIOS v6.00PG 04/21/2003-i845PE-W83627-6A69RM4AC-00",
                               "AMIBIOS(C)2001 American Megatrends Inc. 07/15/2002 P4S533-MX",
                               "Phoenix - AwardBIOS v6.00PG 10/08/2004-nForce2-8IRXP-6A61CF4DC-00"};
  Section computer("Computer");
  computer.Add("BIOS", rng.Pick(bioses));
  computer.Add("CPU_Freq_in_MHz", std::to_string(m.cpu_mhz));
  computer.Add("CPU", m.cpu);
  computer.Add("Memory_in_Mb", std::to_string(m.memory_mb));
  const int disk_mb = rng.Pick(std::vector<int>{20000, 40000, 80000, 120000});
  // Free space is 5 to 50 percent of the disk: 2000 to 20000 for a disk of 40000.
  const int free_mb = rng.Between(disk_mb / 20, disk_mb / 2);
  computer.Add("Total_HDD_in_Mb", std::to_string(disk_mb));
  computer.Add("Drive_1", "A:\\ Floppy Disk");
  computer.Add("Drive_2", "B:\\");
  computer.Add("Drive_3", "C:\\ Hard Disk(SYSTEM),Serial " + Hex(rng.Below(0xFFFFFFFFu), 8) + ", " + Megabytes(disk_mb) +
                              " Mb NTFS (free " + Megabytes(free_mb) + " Mb) ");
  computer.Add("Drive_4", "D:\\ CD-ROM");
  // Fills the remaining letters with empty drives: 5 gives E and 12 gives L, following A to D
  // above.
  for (int letter = 5; letter <= 12; ++letter) computer.Add("Drive_" + std::to_string(letter), std::string(1, static_cast<char>('A' + letter - 1)) + ":\\");
  return computer.text();
}

std::string SmartSection(Rng& rng) {
  static const Texts models = {"WDC WD400BB-00DEA0 v.05.03E05 S/N WD-WMAD1", "ST380011A v.3.06 S/N 5JV",
                               "Maxtor 6Y080L0 v.YAR41BW0 S/N Y2", "SAMSUNG SP0802N v.TK200-04 S/N S00J"};
  Section smart("S.M.A.R.T.");
  // The model texts stop partway through the serial number, and the six digits added here complete
  // it.
  smart.Add("HDD0_Info", rng.Pick(models) + std::to_string(rng.Between(100000, 999999)));
  for (int d = 1; d <= 3; ++d) smart.Add("HDD" + std::to_string(d) + "_Info", "");
  for (int attribute : {1, 3, 4, 5, 7, 9, 10, 12, 194, 196, 197, 198, 199}) {
    const int value = rng.Between(90, 253);
    // <W> is at most 5 below <V>, so it is 85 or more, while <T> ends at 63: no attribute ever
    // reaches its threshold.
    smart.Add("HDD0_" + std::to_string(attribute), "<V>" + std::to_string(value) + " <W>" + std::to_string(value - rng.Between(0, 5)) +
                                                    " <T>" + std::to_string(rng.Between(0, 63)) + " <R>" + std::to_string(rng.Below(50000)));
  }
  return smart.text();
}

const Texts& CardNames() {
  static const Texts list = {"Realtek RTL8139 Family PCI Fast Ethernet NIC", "Intel(R) PRO/100 VE Network Connection",
                             "D-Link DFE-530TX PCI Fast Ethernet Adapter", "3Com EtherLink XL 10/100 PCI (3C905C-TX)",
                             "VIA Rhine II Fast Ethernet Adapter"};
  return list;
}

std::string DeviceSections(const Machine& m, Rng& rng) {
  Texts cards;
  // One card name per address, drawn once and used for both device sections below, so cards[i] and
  // m.macs[i] describe the same adapter in each.
  for (size_t i = 0; i < m.macs.size(); ++i) cards.push_back(rng.Pick(CardNames()));
  Texts current = {"HDD WDC WD400BB-00DEA0", "CdRom HL-DT-ST DVD-ROM GDR8163B"};
  for (const std::string& card : cards) current.push_back("Net " + card);
  current.push_back(rng.Pick(Texts{"Display NVIDIA GeForce2 MX/MX 400", "Display S3 Trio64V2", "Display RADEON 9200"}));
  current.push_back(rng.Pick(Texts{"Monitor Samsung SyncMaster 753DF", "Monitor LG Flatron 775FT", "Monitor Plug and Play"}));
  Section current_config("Current_Config");
  current_config.AddList("Device_", current);

  Texts devices = {"Printer LPT1: HP LaserJet 1100", "BIOS Award 01/15/01 4.51 PG", "BIOS (video) NVIDIA GeForce2 MX",
                   "CPU " + m.cpu};
  for (size_t i = 0; i < cards.size(); ++i) {
    // Adapters are numbered from 1 here, so the first address belongs to "Net [1]".
    const std::string number = "Net [" + std::to_string(i + 1) + "]";
    devices.push_back(number + "Card " + cards[i]);
    // A machine has a single IP address, which goes to the first adapter; the others report
    // 0.0.0.0.
    devices.push_back(number + "IPAddress " + (i == 0 ? m.ip : "0.0.0.0"));
    devices.push_back(number + "SubnetMask 255.255.255.0");
    devices.push_back(number + "DefaultGateway 192.168.0.1");
    devices.push_back(number + "HardwareAddress " + m.macs[i]);
  }
  devices.push_back("Net DNSconfig 192.168.0.1,192.168.0.2");
  devices.push_back("Net Domain office.local");
  Section windows_devices("Windows_Devices");
  windows_devices.AddList("Win_Device_", devices);

  Texts updates;
  // The count, 5 to 15, is drawn once when the loop starts. Numbers are drawn independently, so a
  // hotfix may repeat.
  for (int i = rng.Between(5, 15); i > 0; --i) updates.push_back("Windows XP Hotfix - KB" + std::to_string(rng.Between(810000, 899999)));
  Section windows_updates("Windows_Updates");
  windows_updates.AddList("Win_Update_", updates);

  Section startup("Windows_StartUp");
  startup.AddList("Win_Start_", {"Run: ctfmon.exe C:\\WINDOWS\\system32\\ctfmon.exe", "Run: KAVPersonal50 C:\\Program Files\\Kaspersky Lab\\kav.exe",
                                 "Service: Spooler", "Service: Dhcp", "Size of AUTOEXEC.BAT 0", "Size of CONFIG.SYS 0"});
  return current_config.text() + windows_devices.text() + windows_updates.text() + startup.text();
}

std::string TailSections(const Machine& m, Rng& rng) {
  Section accounts("Post_Accounts");
  accounts.Add("Account_0", "POP3 " + m.person.login + "@mail.office.local");
  accounts.Add("Account_1", "SMTP mail.office.local");
  // One-character values are real: modules write flags and room numbers like these.
  Section additional("Additional");
  additional.Add(Ru("Этаж"), std::to_string(rng.Between(1, 5)));
  additional.Add("Seal", rng.Chance(50) ? "1" : "0");
  additional.Add(Ru("Кабинет"), std::to_string(rng.Between(100, 450)));
  Section sharing("Sharing");
  sharing.Add("DOCS", "C:\\DOCS " + Ru("Документы отдела"));
  Section log("Mevrix_Log");
  // The key carries the same date and time as the last entry of [Config_changes] and the signature
  // stamp, so all three point to one run.
  log.Add(m.record_day.Short() + " " + m.last_run_clock, m.person.login + ", Run param.: " + m.person.surname + " " +
                                                             m.person.first_name + " " + m.person.patronymic + " " +
                                                             Ru(m.department->name) + " ");
  return accounts.text() + additional.text() + sharing.text() + log.text();
}

// Writes the history of the last runs, ending on the record day. The caller passes at least one
// day, so the run that wrote the file is always present.
std::string ChangesSection(const Machine& m, Rng& rng, int days) {
  Section changes("Config_changes");
  // Runs on several days before the last one, oldest first, a few days apart.
  std::vector<Day> run_days;
  std::chrono::sys_days date = m.record_day.date;
  for (int d = 0; d < days; ++d) {
    // The dates are walked backwards and inserted at the front. With three days, a record day of
    // 05.03.2004 and steps of 2 and 3 days, the list is 29.02, 03.03, 05.03.
    run_days.insert(run_days.begin(), Day{date});
    date -= std::chrono::days{rng.Between(1, 4)};
  }
  // Drawn once for the whole history, so each ADDED line of this file names the same program.
  const std::string soft = Ru(rng.Pick(SoftwareNames()));
  for (size_t d = 0; d < run_days.size(); ++d) {
    // Only the last run takes the stored clock; earlier ones draw their own, since nothing else in
    // the file refers to them.
    const bool last = d + 1 == run_days.size();
    const std::string stamp = run_days[d].Short() + " " + (last ? m.last_run_clock : Clock(rng)) + " ";
    Texts messages;
    if (d == 0) messages.push_back("First start of mevrix.exe for current User");
    if (rng.Chance(50)) messages.push_back("Computer\\Memory_in_Mb  has changed FROM :" + std::to_string(m.memory_mb / 2) + " TO :" + std::to_string(m.memory_mb));
    // The two ranges do not overlap, so the counter always grows.
    if (rng.Chance(60)) messages.push_back("Windows_Soft counter has changed FROM :" + std::to_string(rng.Between(20, 40)) + " TO :" + std::to_string(rng.Between(41, 60)));
    if (rng.Chance(60)) messages.push_back("ADDED in Windows_Soft : " + soft);
    if (rng.Chance(40)) messages.push_back("REMOVED from Current_Config : Net " + rng.Pick(CardNames()));
    if (rng.Chance(50)) messages.push_back("ATTENTION! Size of AUTOEXEC.BAT has changed FROM :0 TO :" + std::to_string(rng.Between(10, 400)));
    if (rng.Chance(30)) messages.push_back("ATTENTION! MAC_Addr has changed FROM :" + Hex(0x0050BA, 6) + Hex(rng.Below(0xFFFFFF), 6) + " TO :" + m.macs[0]);
    if (rng.Chance(30)) messages.push_back("ATTENTION! SMART attribute <194> has changed value FROM " + std::to_string(rng.Between(90, 100)) + " TO " + std::to_string(rng.Between(80, 89)));
    if (rng.Chance(30)) messages.push_back("Drive C: Free " + std::to_string(rng.Between(100, 900)) + " Mb ( Total 40000 Mb )");
    if (rng.Chance(25)) messages.push_back(rng.Chance(50) ? "1" : "0");
    // A run for which no message was drawn still gets one line, so no day is missing from the
    // section.
    if (messages.empty()) messages.push_back("Info\\IP_Addr  has changed FROM :192.168.0.77 TO :" + m.ip);
    // The index after the stamp keeps the keys of one run distinct, as in "05.03.2004 09:07:03 0"
    // followed by the same stamp with 1.
    for (size_t i = 0; i < messages.size(); ++i) changes.Add(stamp + std::to_string(i), messages[i]);
  }
  return changes.text();
}

Machine MakeMachine(const FleetOptions& options, unsigned index, Rng& rng) {
  Machine m;
  m.person = MakePerson(rng);
  m.department = &Departments()[rng.Below(static_cast<unsigned>(Departments().size()))];
  // The last four digits of the index follow the prefix, so index 5 ends in -0005. From 10000 on
  // the next line adds the rest: 12345 gives -2345-1, which keeps it apart from 2345.
  m.computer_name = std::string(m.department->host_prefix) + "-" + TwoDigits(index / 100 % 100) + TwoDigits(index % 100);
  if (index >= 10000) m.computer_name += "-" + std::to_string(index / 10000);
  // An adapters_max below 1 still gives one card, because macs[0] is used without a check
  // elsewhere.
  const int adapters = rng.Between(1, std::max(1, options.adapters_max));
  const unsigned computers = static_cast<unsigned>(std::max(1, options.computers));
  // Each further adapter moves the card number on by the fleet size: among 100 computers, index 5
  // gets 5, 105 and 205, which no other computer uses.
  for (int a = 0; a < adapters; ++a) m.macs.push_back(MacAddress(options.seed, index + static_cast<unsigned>(a) * computers, rng));
  m.ip = "192.168." + std::to_string(index / 250 % 250) + "." + std::to_string(index % 250 + 2);
  m.memory_mb = rng.Pick(std::vector<int>{128, 256, 512, 1024});
  m.cpu_mhz = rng.Pick(std::vector<int>{1700, 2000, 2400, 2800, 3000});
  m.cpu = rng.Pick(Texts{"Intel Pentium 4 ", "AMD Athlon XP ", "Intel Celeron "}) + std::to_string(m.cpu_mhz) + " MHz MMX";
  using namespace std::chrono;
  // Dates are counted from a fixed day, not from today, so output does not depend on when it is
  // made. They range from 5 March to 3 July 2004.
  m.record_day.date = sys_days{year{2004} / March / 5} + days{rng.Between(0, 120)};
  m.last_run_clock = Clock(rng);
  return m;
}

// Three draws in ten give a line break, "[" or "=", so that a parser meets broken headers and keys
// and not just one long line of noise. The result can be one byte longer than asked when it ends
// in CR LF.
std::string Garbage(Rng& rng, size_t size) {
  std::string text;
  while (text.size() < size) {
    const unsigned kind = rng.Below(10);
    if (kind == 0) text += "\r\n";
    else if (kind == 1) text += "[";
    else if (kind == 2) text += "=";
    else text += static_cast<char>(rng.Below(256));
  }
  return text;
}

}  // namespace

// Returns the files in index order; a count of zero or less gives an empty fleet.
std::vector<FleetFile> MakeFleet(const FleetOptions& options) {
  std::vector<FleetFile> fleet;
  for (int i = 0; i < options.computers; ++i) {
    const unsigned index = static_cast<unsigned>(i);
    // Each file draws from its own stream so one file's size does not shift the next.
    Rng rng(options.seed * 2654435761u + index);
    // The machine is drawn before any section, and the damage is decided without a draw, so
    // broken_every does not change who the computer is.
    const Machine m = MakeMachine(options, index, rng);
    const bool broken = options.broken_every > 0 && (i + 1) % options.broken_every == 0;
    // Broken files go through three kinds in turn: with broken_every = 10, the 10th has no MAC
    // (0), the 20th is garbage (1), the 30th is cut short (2), and the 40th starts again. The 99
    // matches none of them.
    const unsigned broken_kind = broken ? static_cast<unsigned>((i + 1) / options.broken_every - 1) % 3 : 99;

    FleetFile file;
    file.broken = broken;
    const bool with_mac = broken_kind != 0;
    file.mac = with_mac ? m.macs[0] : "";
    // Without a MAC the computer name serves, filled with zeros to 12 characters, the length of a
    // MAC: BUH-0009 becomes BUH-00090000. Longer names are kept whole.
    file.name = with_mac ? m.macs[0] : (m.computer_name + std::string(12, '0')).substr(0, std::max<size_t>(12, m.computer_name.size()));

    const std::string head = InfoSection(m, with_mac) + ComputerSection(m, rng) + SmartSection(rng) + DeviceSections(m, rng);
    const std::string tail = TailSections(m, rng) + ChangesSection(m, rng, std::max(1, options.change_days));
    // An estimate of the signature section, which cannot be made until the text it signs is
    // complete.
    const size_t signature_size = options.signed_files ? 110 : 0;
    // The 16 is the length of the "[Windows_Soft]" header with its CR LF.
    const size_t fixed = head.size() + tail.size() + signature_size + 16;
    const size_t target = static_cast<size_t>(std::max(0, options.target_size));
    Section soft("Windows_Soft");
    // The comparison keeps the unsigned subtraction from wrapping round. When the other sections
    // already exceed the target, the software section is left with only its header, so a small
    // target_size does not make the file smaller than those sections.
    soft.AddList("Win_Soft_", MakeSoftware(rng, target > fixed ? target - fixed : 0));
    file.content = head + soft.text() + tail;

    if (options.signed_files) {
      const std::string path = "\\\\SERVER\\INVENT\\DATE\\" + file.name;
      // Signs the text as it stands before [Signature] is added, so any change to the content has
      // to come earlier, apart from the deliberate damage below.
      const std::string signature = shared::signature::MakeSignature(shared::ini::ProfileFile::FromText(file.content));
      file.content += "[Signature]\r\n0=" + signature + "\r\n1=" + path + " " + m.record_day.Short() + " " + m.last_run_clock + "\r\n";
    }
    if (broken_kind == 1) {
      file.content = Garbage(rng, file.content.size());
      // The garbage carries no address, so the expected one is cleared, while the file keeps its
      // MAC as its name.
      file.mac.clear();
    }
    // A copy cut short by a lost connection: [Info] survives, the signature does not.
    if (broken_kind == 2) file.content.resize(file.content.size() * static_cast<size_t>(rng.Between(30, 70)) / 100);
    fleet.push_back(std::move(file));
  }
  return fleet;
}

void WriteFleet(const std::string& folder, const std::vector<FleetFile>& files) {
  std::filesystem::create_directories(folder);
  for (const FleetFile& file : files) {
    const std::filesystem::path path = std::filesystem::path(folder) / file.name;
    // Binary mode keeps the CR LF in the content as it is. A file of the same name is replaced;
    // others already in the folder stay.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << file.content;
    // Closing flushes the buffered bytes, so an error such as a full disk may show only now; the
    // check has to follow it. A failed open is caught by the same check.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace test_support::fleet
