# What of the test suite the Windows build leaves out, and why.

set(posix_processes "starts the real programs or a second process with fork and waitpid (tests/support/run_command.h); the Windows agent's end-to-end run is tests/windows/wine_agent_e2e_test.cpp on the Linux side")
foreach(source
    agent/mevrix_e2e_test.cpp
    agent/ftp_delivery_test.cpp
    console_archive/dbf_table_test.cpp
    console_archive/settings_test.cpp
    console_archive/two_consoles_test.cpp
    console_reports/office_test.cpp
    console_report_engine/office_report_test.cpp
    console_builtin_reports/passport_office_test.cpp
    console_update/additional_import_test.cpp
    platform/abandoned_temporaries_test.cpp
    system/update_e2e_test.cpp
    system/update_crash_e2e_test.cpp
    system/update_in_place_e2e_test.cpp
    system/backup_crash_e2e_test.cpp
    system/tree_save_e2e_test.cpp)
  windows_exclude(${source} "${posix_processes}")
endforeach()

windows_exclude(console_archive/dbf_reader_test.cpp "uses the file-size limit (RLIMIT_FSIZE) throughout")
windows_exclude(console_archive/tables_test.cpp "asks for the user id (geteuid) to tell root, whom file permissions do not stop")
windows_exclude(shared/codepage_test.cpp "compares with iconv, which mingw does not have")
windows_exclude(platform/folder_files_test.cpp "Linux names: bytes that are not UTF-8, symbolic links, a leading dot for hidden files")
windows_exclude(platform/linux_volumes_test.cpp "the Linux mount table and statvfs")
windows_exclude(platform/linux_smart_test.cpp "the Linux SG_IO and HDIO interfaces")
windows_exclude(platform/registry_test.cpp "the REGEDIT4 files that stand for the registry on Linux")
windows_exclude(platform/curl_ftp_client_test.cpp "the libcurl client of the Linux build; WinINet's is in tests/windows")
windows_exclude(platform/copy_file_test.cpp "its table of failures gives each a file-size limit (rlim_t) and the C library's error texts")
windows_exclude(platform/scratch_copy_test.cpp "its table of failures gives each a file-size limit (rlim_t) and the C library's error texts")

# Single cases of the tests that do run on Windows.
windows_skip(console_view_tests CurrentConfigTab.NamesFromOutsideNeverLeaveTheFolder
  "writes a file named \"x:y\", which on Windows is a stream of the file x")

set(size_limit "makes the disk look full through the file-size limit (RLIMIT_FSIZE), which Windows lacks")
windows_skip(platform_tests "FileSystem.ReplaceFileKeepsOldFileWhenWriteFails:HeldFile.FailedReplaceKeepsOldContentAndTheHold:StreamedReplacement.DroppedOrFailedReplacementLeavesTheOldFileAndNoTemporaryFile" "${size_limit}")
windows_skip(shared_tests ProfileFile.FailedFlushKeepsTheOldFileAndThePendingChanges "${size_limit}")
windows_skip(console_util_tests TuxIniFile.FailedSaveKeepsTheOldFileAndThePendingChanges "${size_limit}")
windows_skip(console_archive_tests TreeStore.FailedWriteLeavesStoredFilesAndNoTmp "${size_limit}")
windows_skip(console_update_tests "TUpdateInf.FailingTableKeepsTheOldRowsOfTheComputer:CheckIniFormatTest.LogsAndReadsTheSourceWhenTheTargetCannotBeSaved" "${size_limit}")

windows_skip(platform_tests "FileSystem.ReplaceFileKeepsPermissionBitsOfTheReplacedFile:StreamedReplacement.KeepsThePermissionsOfTheOldFile:HeldFile.ReplaceSwapsContentAndKeepsTheHold"
  "checks POSIX permission bits (chmod); the hold itself is checked by tests/windows")
windows_skip(platform_tests FileSystem.CyrillicPathsAreUtf8NamesOnDisk
  "Linux keeps names as UTF-8 bytes; Windows names are UTF-16, checked by tests/windows")
windows_skip(console_app_tests "BatchBackup.FailedBackupAtTheStartIsReportedAndFailsTheRun:BatchBackup.WindowStartGoesOnAfterAFailedBackup"
  "expects the C library's error text (\"Is a directory\") in the report")
windows_skip(console_archive_tests SubBackup.FailureIsLoggedAndShownOnlyWhenConfigured
  "expects the C library's error text (\"Is a directory\") in the report")
windows_skip(console_report_engine_tests LoadReportsFromFile.MissingFileOffersTheSample
  "names a file with a line break, which no Windows file name holds")

set(slashes "spells the expected paths with \"/\" where the Windows programs write \"\\\\\"")
windows_skip(console_archive_tests "ConsoleCore.BaseFolderWithoutTablesIsChosenByTheWindow:ConsoleCore.StartWaitsWhileAnotherConsoleHoldsATableExclusively:TreeFiles.BadLinesGiveTheirMessages:TreeStore.WaitsThirtySecondsForAnotherConsolesTmp" "${slashes}")
windows_skip(console_update_tests "CheckIniFormatTest.ConvertsAnAidaReportIntoAConfigurationFile:CheckIniFormatTest.EachConversionReplacesTheWholeTarget:CheckIniFormatTest.ReportsThatAreMissingTheRightKeysStillConvert:CheckIniFormatTest.WritesIntoTheRootFolderWithoutTheCopyOption:InventoryRunTest.WritesTheWholeComputerTextInPlaceKeepingEveryOtherByte" "${slashes}")
windows_skip(console_app_tests RunBatch.CommandsThatNeedAnArchiveStopAtOnceWithoutOne "${slashes}")
windows_skip(console_util_tests StringsFiles.PathsAreCompletedAndMadeAbsolute "${slashes}; a path starting with \"\\\\\" is rooted on Windows")
windows_skip(console_view_tests CurrentConfigTab.FindsTheFileByItsNameItsShortNameOrTheArchivedName "${slashes}")
windows_skip(watchdog_tests "CheckFiles.RemovesStaleFileOnlyAsTheAnswerAndTheCopyAllow:CheckFiles.ReportsFolderWhoseFilesWereAllRemovedAsStale:CheckFiles.ReportsTheNewestDayOfAComputerWithItsFramingNodes:CheckFiles.ReportsUnsignedFileOnEveryCheckWithTheSignatureItShouldCarry:StartCheck.AsksToCreateTheMissingWorkFolder" "${slashes}")
