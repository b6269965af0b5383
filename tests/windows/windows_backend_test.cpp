// The Windows backend of the platform layer through the real Win32 calls (under Wine
// on the build machine): what other programs see of our files while we write and
// hold them, the locks, the times, the listings and the registry.

#include <gtest/gtest.h>
#include <windows.h>
// The A/W macros would rename the platform's own functions and a field.
#undef CopyFile
#undef ReplaceFile
#undef interface

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/api/abandoned_temporaries.h"
#include "platform/api/append_file.h"
#include "platform/api/file_identity.h"
#include "platform/api/file_lock.h"
#include "platform/api/file_system.h"
#include "platform/api/file_times.h"
#include "platform/api/folder_files.h"
#include "platform/api/instance_lock.h"
#include "platform/api/machine.h"
#include "platform/api/process_lock.h"
#include "platform/api/streamed_replace.h"
#include "platform/api/system_clock.h"
#include "platform/native_machine.h"
#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using shared::text::Ru;
using test_support::TempDir;

// Code page 1251 has one byte per character, so the buffer is larger than needed and is cut to the
// count returned. For an empty string the call returns 0, and the result is empty as well.
std::wstring Wide(const std::string& cp1251) {
  std::wstring wide(cp1251.size() * 2 + 1, L'\0');
  const int n = ::MultiByteToWideChar(1251, 0, cp1251.data(), static_cast<int>(cp1251.size()), wide.data(),
                                      static_cast<int>(wide.size()));
  wide.resize(static_cast<size_t>(n));
  return wide;
}

// Every entry of a folder as the system names it, hidden ones too.
std::vector<std::wstring> EntriesOnDisk(const std::string& folder) {
  // A folder that cannot be searched gives an empty list, the same as an empty folder, so callers
  // compare with the exact names they expect.
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data{};
  HANDLE search = ::FindFirstFileW((Wide(folder) + L"\\*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (std::wcscmp(data.cFileName, L".") != 0 && std::wcscmp(data.cFileName, L"..") != 0) names.push_back(data.cFileName);
  } while (::FindNextFileW(search, &data));
  ::FindClose(search);
  // The order of FindNextFileW depends on the file system; sorting lets the tests compare whole
  // lists.
  std::sort(names.begin(), names.end());
  return names;
}

// What another program reading the file gets, opening it with the given sharing.
std::optional<std::string> ReadAsAnotherProgram(const std::string& path, DWORD share) {
  // The share flags state what this reader tolerates in others. If another handle is already open
  // with an access that they leave out, the open fails, and so it does if that handle does not
  // share reading.
  HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  // One read of at most 4096 bytes, which is enough for the short contents used here; longer
  // content would come back cut.
  std::string content(4096, '\0');
  DWORD read = 0;
  const BOOL ok = ::ReadFile(handle, content.data(), static_cast<DWORD>(content.size()), &read, nullptr);
  ::CloseHandle(handle);
  // A byte-range lock held through another handle lets the open succeed and makes the read fail,
  // so this case also counts as unreadable.
  if (!ok) return std::nullopt;
  content.resize(read);
  return content;
}

// The first pass creates the file and the second replaces it. The second content holds bytes above
// 0x7F and is given its length, 8 characters up to the line end plus 2, which is the size of 10
// checked below.
TEST(WindowsFiles, CyrillicPathsAreTheirUnicodeNamesAndReplacementsLeaveNoTemporary) {
  const TempDir dir;
  const std::string folder = dir.File(shared::text::Utf8ToCp1251("Отдел кадров"));
  ASSERT_TRUE(CreateFolder(folder));
  const std::string path = folder + "\\" + Ru("Иванов.ini");
  for (const std::string& content : {std::string("first"), std::string("second\r\n\xC0\xFF", 10)}) {
    ASSERT_TRUE(ReplaceFile(path, content));
    EXPECT_EQ(*ReadWholeFile(path), content);
  }
  // The listing includes hidden entries, so a temporary left behind under a hidden attribute would
  // show up here too.
  EXPECT_EQ(EntriesOnDisk(folder), std::vector<std::wstring>{L"Иванов.ini"});
  EXPECT_TRUE(FileExists(path));
  EXPECT_TRUE(FolderExists(folder));
  EXPECT_EQ(FileSize(path), 10u);
  EXPECT_EQ(ListVisibleFiles(folder), std::vector<std::string>{Ru("Иванов.ini")});
}

// Runs the same checks on the file as created and after each of two replacements, because a
// replacement must not let go of the hold even though the content under the name has changed.
TEST(WindowsFiles, AHeldFileRefusesWritersButEveryKindOfReaderReadsIt) {
  const TempDir dir;
  const std::string path = dir.File("device.dbf");
  auto created = HeldFile::Create(path, "one");
  ASSERT_TRUE(created.ok());
  HeldFile held = std::move(*created);
  for (const std::string content : {"one", "two, replaced", "three"}) {
    SCOPED_TRACE(content);
    if (content != "one") {
      ASSERT_TRUE(held.Replace(content));
    }
    // Four ways to take or change the file, and each must fail while it is held: a second hold, a
    // new creation, a whole replacement and a streamed one. The reads that follow show that none
    // of them altered the content.
    EXPECT_FALSE(HeldFile::Acquire(path).ok());
    EXPECT_FALSE(HeldFile::Create(path, "intruder").ok());
    EXPECT_FALSE(ReplaceFile(path, "intruder"));
    EXPECT_FALSE(StreamedReplacement::Begin(path).ok());
    // A reader that shares deletion, one that does not (the C library's), and ours.
    EXPECT_EQ(ReadAsAnotherProgram(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE), content);
    // Without FILE_SHARE_DELETE this open would fail if the holder kept a handle with delete
    // access, so it checks more than the read above does.
    EXPECT_EQ(ReadAsAnotherProgram(path, FILE_SHARE_READ | FILE_SHARE_WRITE), content);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
    EXPECT_EQ(*ReadWholeFile(path), content);
    EXPECT_EQ(*held.Read(), content);
  }
  // The hold lies beyond the content, so a table lock of the whole file still works.
  auto table = LockableFile::Open(path, true);
  ASSERT_TRUE(table.ok());
  EXPECT_TRUE(FileLock::TryAcquire(*table, LockMode::kExclusive).ok());
  // The lock on the line before was a temporary that ended with its statement, so the two do not
  // collide. This one covers the first 2^40 bytes, so the hold must not lie below that offset.
  EXPECT_TRUE(FileLock::TryAcquire(*table, LockMode::kExclusive, 0, std::uint64_t{1} << 40).ok());
  { const HeldFile gone = std::move(held); }
  // Moving the hold into a block-scoped object ended it at the closing brace. The file can be held
  // again although the table handle is still open.
  EXPECT_TRUE(HeldFile::Acquire(path).ok());
  EXPECT_EQ(EntriesOnDisk(dir.path().string()), std::vector<std::wstring>{L"device.dbf"});
}

// Covers both ways a replacement can end: dropped without a commit, which leaves the old content
// and no extra entry, and committed, which puts the new content under the name.
TEST(WindowsFiles, StreamedReplacementKeepsTheOldFileUntilItsCommit) {
  const TempDir dir;
  const std::string path = dir.File("device.dbf");
  ASSERT_TRUE(ReplaceFile(path, "old"));
  {
    auto dropped = StreamedReplacement::Begin(path);
    ASSERT_TRUE(dropped.ok());
    ASSERT_TRUE(dropped->Write("never seen"));
  }
  EXPECT_EQ(*ReadWholeFile(path), "old");
  EXPECT_EQ(EntriesOnDisk(dir.path().string()), std::vector<std::wstring>{L"device.dbf"});

  auto replacement = StreamedReplacement::Begin(path);
  ASSERT_TRUE(replacement.ok());
  ASSERT_TRUE(replacement->Write("HEADER--"));
  ASSERT_TRUE(replacement->Write("rows"));
  // WriteAt patches the six bytes of HEADER and leaves the two dashes. The Write after it
  // continues at the end of the data and not behind the patch, which gives header--rows+tail.
  ASSERT_TRUE(replacement->WriteAt(0, "header"));
  ASSERT_TRUE(replacement->Write("+tail"));
  EXPECT_EQ(*ReadWholeFile(path), "old");
  ASSERT_TRUE(replacement->Commit());
  EXPECT_EQ(*ReadWholeFile(path), "header--rows+tail");
  // A replacement can be committed once; a second call reports failure and leaves the file as it
  // is.
  EXPECT_FALSE(replacement->Commit());
  EXPECT_EQ(EntriesOnDisk(dir.path().string()), std::vector<std::wstring>{L"device.dbf"});

  // A copy of any file goes the same way, and can keep the source's time.
  ASSERT_TRUE(SetFileTimeOf(path, FileTime{1078477623, 0}));
  ASSERT_TRUE(CopyFile(path, dir.File("device.bak"), CopyTime::kKeep));
  EXPECT_EQ(*ReadWholeFile(dir.File("device.bak")), "header--rows+tail");
  EXPECT_EQ(FileTimeOf(dir.File("device.bak")), (FileTime{1078477623, 0}));
}

// The child of KilledWriterLeavesATemporaryThatTheNextStartRemoves: begins a
// replacement and dies in the middle of it, as a killed program does.
TEST(WindowsChild, DiesInTheMiddleOfAReplacement) {
  wchar_t path[MAX_PATH] = {};
  // In an ordinary run the variable is not set, the call returns 0 and the test skips itself. The
  // parent test sets it to the path of the table to replace.
  if (::GetEnvironmentVariableW(L"INVENTORY_TEST_CHILD_FILE", path, MAX_PATH) == 0) GTEST_SKIP() << "parent only";
  // The length of -1 makes the conversion include the closing zero, which is then taken off the
  // size. The buffer allows two bytes for each wide character.
  std::string narrow(MAX_PATH * 2, '\0');
  narrow.resize(static_cast<size_t>(
      ::WideCharToMultiByte(1251, 0, path, -1, narrow.data(), static_cast<int>(narrow.size()), nullptr, nullptr) - 1));
  auto replacement = StreamedReplacement::Begin(narrow);
  ASSERT_TRUE(replacement.ok());
  // These are 20 bytes, the size the parent expects of the removed temporary. TerminateProcess
  // then ends the process without running destructors, so the replacement gets no chance to clean
  // up after itself.
  ASSERT_TRUE(replacement->Write("half of the new rows"));
  ::TerminateProcess(::GetCurrentProcess(), 9);
}

// Starts this same test program again as a child that is killed while writing, then checks that
// the old table survived, that one temporary is left, and that the clean-up tells it from the
// temporary of a writer still running.
TEST(WindowsFiles, KilledWriterLeavesATemporaryThatTheNextStartRemoves) {
  const TempDir dir;
  const std::string killed = dir.File("device.dbf");
  const std::string living = dir.File("other.dbf");
  ASSERT_TRUE(ReplaceFile(killed, "old rows"));
  ASSERT_TRUE(ReplaceFile(living, "other rows"));

  // Must come before CreateProcessW: the child is started with no environment of its own and so
  // inherits this one.
  ASSERT_TRUE(::SetEnvironmentVariableW(L"INVENTORY_TEST_CHILD_FILE", Wide(killed).c_str()));
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The quotes keep a program path with spaces in one piece, and the filter limits the child to
  // its single test.
  std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=WindowsChild.DiesInTheMiddleOfAReplacement";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line it is given, so it gets the buffer of a string
  // that is not const.
  ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  ::WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ::SetEnvironmentVariableW(L"INVENTORY_TEST_CHILD_FILE", nullptr);
  // 9 is the code the child passes to TerminateProcess, so it got through its own checks as far as
  // that call. A child still running after the 60-second wait would report another code and fail
  // here.
  ASSERT_EQ(code, 9u);

  EXPECT_EQ(*ReadWholeFile(killed), "old rows");
  std::vector<std::wstring> entries = EntriesOnDisk(dir.path().string());
  // Two tables and one temporary. The temporary sorts first because its name starts with a dot,
  // which comes before the letters of the other two.
  ASSERT_EQ(entries.size(), 3u);
  const std::wstring temporary = entries.front();
  EXPECT_EQ(temporary.rfind(L".device.dbf.", 0), 0u);
  // The name is narrowed one character at a time, which keeps it intact as long as it is plain
  // ASCII.
  EXPECT_TRUE(IsReplacementTemporaryName(std::string(temporary.begin(), temporary.end())));

  // A writer still at work keeps its temporary; the killed one's goes.
  auto working = StreamedReplacement::Begin(living);
  ASSERT_TRUE(working.ok());
  ASSERT_TRUE(working->Write("new"));
  const auto removed = RemoveAbandonedTemporaries(dir.path().string());
  // Four entries were present: two tables, the dead writer's temporary and the living one's. Just
  // the first temporary may go, which leaves three.
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].size, 20u);
  EXPECT_EQ(EntriesOnDisk(dir.path().string()).size(), 3u) << "the living writer's temporary stays";
  ASSERT_TRUE(working->Commit());
  // The commit turned the living writer's temporary into other.dbf, so the two tables remain and a
  // second clean-up finds nothing.
  EXPECT_EQ(EntriesOnDisk(dir.path().string()), (std::vector<std::wstring>{L"device.dbf", L"other.dbf"}));
  EXPECT_TRUE(RemoveAbandonedTemporaries(dir.path().string()).empty());
}

// Each case takes one lock through the first handle, tries another through the second, then
// releases the first and tries again.
TEST(WindowsLocks, RangesExcludeOtherOpensAndEndWithTheirLock) {
  const TempDir dir;
  const std::string path = dir.File("device.dbf");
  ASSERT_TRUE(ReplaceFile(path, "rows"));
  auto first = LockableFile::Open(path, true);
  // Windows ties a byte-range lock to the handle that took it, so two opens within one process
  // exclude each other just as two programs would.
  auto second = LockableFile::Open(path, true);
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(second.ok());
  // Far beyond the 4 bytes of the file: ranges may be locked where there is no data.
  constexpr std::uint64_t kUsers = std::uint64_t{1} << 40;
  struct Case {
    const char* name;
    LockMode held;
    std::uint64_t held_offset, held_length;
    LockMode wanted;
    std::uint64_t wanted_offset, wanted_length;
    bool granted;
  };
  // A length of 0 reaches from the offset without an end, so a lock from 100 also covers the byte
  // at 2^40. In the other-ranges case the first lock ends at byte 2^40 - 1 and the second starts
  // at 2^40, so they touch without overlapping.
  const std::vector<Case> cases = {
      {"two readers", LockMode::kShared, 0, kUsers, LockMode::kShared, 0, kUsers, true},
      {"reader and writer", LockMode::kShared, 0, kUsers, LockMode::kExclusive, 0, kUsers, false},
      {"writer and reader", LockMode::kExclusive, 0, kUsers, LockMode::kShared, 0, kUsers, false},
      {"other ranges", LockMode::kExclusive, 0, kUsers, LockMode::kExclusive, kUsers, 1, true},
      {"to the end and beyond", LockMode::kExclusive, 100, 0, LockMode::kShared, kUsers, 1, false},
      {"beyond the end of the file", LockMode::kExclusive, kUsers, 1, LockMode::kExclusive, kUsers, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto held = FileLock::TryAcquire(*first, c.held, c.held_offset, c.held_length);
    ASSERT_TRUE(held.ok());
    // A lock granted here is a temporary and ends with the statement, so it cannot disturb the
    // attempt made after the release.
    EXPECT_EQ(FileLock::TryAcquire(*second, c.wanted, c.wanted_offset, c.wanted_length).ok(), c.granted);
    { const FileLock released = std::move(*held); }
    // Once the first lock is gone each wanted range is granted, which shows that a refusal above
    // came from that lock alone.
    EXPECT_TRUE(FileLock::TryAcquire(*second, c.wanted, c.wanted_offset, c.wanted_length).ok());
  }
  // The holder reads and writes what it locked.
  auto locked = FileLock::Acquire(*first, LockMode::kExclusive, 0, kUsers);
  ASSERT_TRUE(locked.ok());
  // Writing at offset 4 extends the 4-byte file to 9 bytes. The read asks for 16 and reports the 9
  // it got; the truncation then takes the file back to 4.
  ASSERT_TRUE(first->WriteAt(4, "+more"));
  char buffer[16] = {};
  EXPECT_EQ(*first->ReadAt(0, buffer, sizeof buffer), 9u);
  EXPECT_EQ(std::string(buffer, 9), "rows+more");
  ASSERT_TRUE(first->Truncate(4));
  EXPECT_EQ(*first->Size(), 4u);
}

TEST(WindowsLocks, ProcessLockIsOneTakerAtATimeAndItsFileStays) {
  const TempDir dir;
  const std::string path = dir.File("struct.lck");
  auto first = ProcessLock::TryAcquire(path);
  ASSERT_TRUE(first.ok());
  EXPECT_TRUE(first->held());
  auto second = ProcessLock::TryAcquire(path);
  // A lock that is taken elsewhere is not an error: the call succeeds and held() says no. Callers
  // have to look at both.
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(second->held());
  // After the release a new attempt on the same path gets the lock, even though the refused second
  // object still exists.
  first->Release();
  auto third = ProcessLock::TryAcquire(path);
  ASSERT_TRUE(third.ok());
  EXPECT_TRUE(third->held());
  // Readers of the lock file are never stopped by it.
  EXPECT_EQ(ReadAsAnotherProgram(path, FILE_SHARE_READ | FILE_SHARE_WRITE), "");
  EXPECT_TRUE(FileExists(path));

  // The instance lock makes its folder and works the same way.
  const std::string folder = dir.File("run");
  auto instance = InstanceLock::Acquire(folder, "ordla");
  ASSERT_TRUE(instance.ok());
  EXPECT_TRUE(instance->held());
  // The closing backslash must not make a different lock: both spellings of the folder lead to the
  // same file.
  auto another = InstanceLock::Acquire(folder + "\\", "ordla");
  ASSERT_TRUE(another.ok());
  EXPECT_FALSE(another->held());
  instance->Release();
  EXPECT_TRUE(InstanceLock::Acquire(folder, "ordla")->held());
  EXPECT_TRUE(FileExists(folder + "\\ordla.lock"));
}

// Covers appends through two handles, file times that come back unchanged, and an identity that
// changes when a file is replaced.
TEST(WindowsFiles, TimesIdentitiesAndAppendsAreTheSystemsOwn) {
  const TempDir dir;
  const std::string path = dir.File("ordla.log");
  {
    auto first = AppendFile::Open(path);
    auto second = AppendFile::Open(path);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    // The appends alternate between two handles. If each wrote at a position of its own, the
    // second would overwrite the first line; the expected text has the lines in call order.
    ASSERT_TRUE(first->Append("one\r\n"));
    ASSERT_TRUE(second->Append("two\r\n"));
    ASSERT_TRUE(first->Append("three\r\n"));
  }
  EXPECT_EQ(*ReadWholeFile(path), "one\r\ntwo\r\nthree\r\n");

  // FILETIME counts 100 ns steps; a time before 1970 is still a time.
  for (const FileTime time : {FileTime{1078477623, 123456700}, FileTime{0, 0}, FileTime{-86400, 500}}) {
    SCOPED_TRACE(time.seconds);
    // The fractions are multiples of 100 ns, 1234567 and 5 steps, so they come back exactly. The
    // last time is one day before 1970 plus 500 ns, with the seconds negative and the fraction
    // still positive.
    ASSERT_TRUE(SetFileTimeOf(path, time));
    EXPECT_EQ(FileTimeOf(path), time);
  }
  // Goes from local time to a file time and back through the same time zone, and must keep the
  // milliseconds too.
  const shared::text::DateTime local{2004, 3, 5, 9, 7, 3, 250};
  const shared::text::DateTime back = LocalDateTime(FileTimeFromLocal(local));
  EXPECT_EQ(std::vector<int>({back.year, back.month, back.day, back.hour, back.minute, back.second, back.millisecond}),
            std::vector<int>({2004, 3, 5, 9, 7, 3, 250}));

  const auto before = FileIdentityOf(path);
  ASSERT_TRUE(before);
  EXPECT_EQ(FileIdentityOf(path), before);
  // The new content equals the old one, so the size cannot tell the two files apart and the
  // identity has to.
  ASSERT_TRUE(ReplaceFile(path, "one\r\ntwo\r\nthree\r\n"));
  const auto after = FileIdentityOf(path);
  ASSERT_TRUE(after);
  EXPECT_NE(after->file, before->file) << "a replacement is another file under the name";
  EXPECT_EQ(after->size, before->size);
  EXPECT_FALSE(FileIdentityOf(dir.File("missing")));
}

// Fills one folder with plain, hidden and system files, a subfolder and a name outside the code
// page, then checks what each listing call leaves out.
TEST(WindowsFolders, ListingsLeaveOutHiddenSystemAndUnnamableFiles) {
  const TempDir dir;
  const std::string folder = dir.path().string();
  for (const char* name : {"b.ini", "A.ini", "hidden.ini", "system.ini", "ru.LNG", "en.lng", "x.lngz"})
    ASSERT_TRUE(ReplaceFile(folder + "\\" + name, "x"));
  ASSERT_TRUE(ReplaceFile(folder + "\\" + Ru("Пётр.ini"), "x"));
  ASSERT_TRUE(CreateFolder(folder + "\\folder.lng"));
  ::SetFileAttributesW(Wide(folder + "\\hidden.ini").c_str(), FILE_ATTRIBUTE_HIDDEN);
  ::SetFileAttributesW(Wide(folder + "\\system.ini").c_str(), FILE_ATTRIBUTE_SYSTEM);
  // A name the code page has no letters for: no path of ours can open it.
  HANDLE greek = ::CreateFileW((Wide(folder) + L"\\Ωμέγα.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(greek, INVALID_HANDLE_VALUE);
  ::CloseHandle(greek);

  const FolderListing listing = ListFolder(folder);
  EXPECT_EQ(listing.files, (std::vector<std::string>{"A.ini", "b.ini", "en.lng", "ru.LNG", "x.lngz", Ru("Пётр.ini")}));
  // The Greek name is not in files, but it is reported separately and not dropped silently.
  ASSERT_EQ(listing.unnamed.size(), 1u);
  EXPECT_FALSE(listing.error);
  // The extension is matched without regard to case and as a whole: ru.LNG is in, x.lngz is out,
  // and so is the subfolder named folder.lng.
  EXPECT_EQ(FindFilesByExtension(folder, ".lng"), (std::vector<std::string>{"en.lng", "ru.LNG"}));
  EXPECT_TRUE(ListFolder(folder + "\\missing").files.empty());
  // A folder that does not exist counts as an empty one and sets no error.
  EXPECT_FALSE(ListFolder(folder + "\\missing").error);
}

// Writes one value of each listed type under a key of its own, reads it back, then takes the
// values and the keys away again.
TEST(WindowsRegistry, ValuesOfEveryTypeGoThereAndBackInTheSystemText) {
  const auto machine = CreateNativeMachine();
  Registry& registry = machine->registry();
  // The process id keeps runs at the same time out of each other's keys. The key below starts with
  // a backslash and root does not; the checks further down find the same key through both
  // spellings.
  const std::string root = "Software\\InventoryTests\\" + std::to_string(::GetCurrentProcessId());
  const std::string key = "\\" + root + "\\" + Ru("Отдел") + "\\Sub";
  // One call creates the missing levels in between as well, which is why root is later found to
  // have a subkey.
  ASSERT_TRUE(registry.CreateKey(RegRoot::kCurrentUser, key));
  struct Case {
    std::string name;
    RegValue value;
  };
  // The empty name stands for the key's default value. The path must come back with its variable
  // unexpanded, the number has its top bit set, and the binary value is given its length so that
  // its leading zero byte is kept.
  const std::vector<Case> cases = {
      {Ru("Имя"), RegValue::String(Ru("Иванов И.И."))},
      {"", RegValue::String("default value")},
      {"Path", {RegType::kExpandString, "%SystemRoot%\\system32"}},
      {"Count", RegValue::Dword(0xDEADBEEF)},
      {"Bytes", {RegType::kBinary, std::string("\0\x01\xFF", 3)}},
      {"List", {RegType::kMultiString, std::string("one\0") + Ru("два") + std::string("\0\0", 2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(registry.WriteValue(RegRoot::kCurrentUser, key, c.name, c.value));
    EXPECT_EQ(registry.ReadValue(RegRoot::kCurrentUser, key, c.name), c.value);
  }
  EXPECT_EQ(registry.ReadValue(RegRoot::kCurrentUser, key, "Count")->AsDword(), 0xDEADBEEFu);
  std::vector<std::string> names = registry.ValueNames(RegRoot::kCurrentUser, key);
  // The default value is counted among the names too.
  EXPECT_EQ(names.size(), cases.size());
  EXPECT_EQ(registry.Subkeys(RegRoot::kCurrentUser, root), std::vector<std::string>{Ru("Отдел")});
  EXPECT_TRUE(registry.KeyExists(RegRoot::kCurrentUser, root + "\\" + Ru("ОТДЕЛ") + "\\sub")) << "names ignore case";
  EXPECT_TRUE(registry.DeleteValue(RegRoot::kCurrentUser, key, "Count"));
  EXPECT_FALSE(registry.ReadValue(RegRoot::kCurrentUser, key, "Count"));
  // Deletes root although it still has subkeys, so the whole branch goes in one call.
  EXPECT_TRUE(registry.DeleteKey(RegRoot::kCurrentUser, root));
  EXPECT_FALSE(registry.KeyExists(RegRoot::kCurrentUser, root));
  EXPECT_FALSE(registry.WriteValue(RegRoot::kCurrentUser, root, "x", RegValue::String("y"))) << "the key must exist";
}

// Asks the real machine, whose answers differ from one computer to the next, so most checks here
// are bounds or forms and not exact values.
TEST(WindowsMachine, AnswersWhatTheAgentAsksFirst) {
  const auto machine = CreateNativeMachine();
  // An ASSERT, because the next line goes through this pointer and must not run when it is null.
  ASSERT_NE(machine->windows(), nullptr);
  EXPECT_TRUE(machine->windows()->Version()->nt);
  EXPECT_FALSE(machine->identity().ComputerName().value_or("").empty());
  EXPECT_FALSE(machine->identity().UserName().value_or("").empty());
  // The path has to end in a backslash. When there is no answer the fallback is an empty string,
  // which has no last character to look at.
  EXPECT_EQ(machine->identity().TempPath().value_or("").back(), '\\');
  const std::string exe = machine->identity().ExecutablePath();
  EXPECT_EQ(exe.substr(exe.size() - 4), ".exe");
  // The drives come as a bit mask with A in bit 0, so C is bit 2, the value 4.
  EXPECT_NE(machine->volumes().LogicalDrives() & (1u << ('C' - 'A')), 0u);
  EXPECT_EQ(machine->volumes().TypeOf('C'), DriveType::kFixed);
  EXPECT_GT(machine->volumes().Space('C').value_or(DiskSpace{}).total_bytes, 0u);
  EXPECT_GT(machine->system().PhysicalMemoryBytes(), 0u);
  // Leaf 0 of CPUID returns the first letters of the processor's vendor name in EBX, so a real
  // answer is not zero.
  EXPECT_EQ(machine->processor().Cpuid(0).ebx != 0, true);
  const std::uint64_t start = machine->processor().ReadTimeStampCounter();
  machine->Sleep(1);
  // The counter has to move on across the sleep; how far depends on the processor, so only the
  // direction is checked.
  EXPECT_GT(machine->processor().ReadTimeStampCounter(), start);
  const shared::text::DateTimeFormats formats = LocaleDateTimeFormats();
  EXPECT_FALSE(formats.short_date.empty());
  EXPECT_FALSE(formats.long_time.empty());
  EXPECT_GE(SystemClock().Now().year, 2024);
}

}  // namespace
}  // namespace platform
