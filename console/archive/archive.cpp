// The console's archive core: settings, users and rights, work log, backups, tables
// and the enterprise structure tree.
