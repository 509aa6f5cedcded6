// Before main: the preference store's folder is IndexedDB's (IDBFS), read in whole first,
// so that progress made before a reload is there when the game opens the store.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/dogwatch');
  FS.mount(IDBFS, {}, '/dogwatch');
  addRunDependency('dogwatch-store');
  FS.syncfs(true, function (err) {
    if (err) console.error('store: cannot read the saved game from IndexedDB: ' + err);
    Module.dwStoreCopied = storeFiles();
    removeRunDependency('dogwatch-store');
  });
});

// The files of the store's folder by path (the store keeps no folders in it).
function storeFiles() {
  var files = {};
  FS.readdir('/dogwatch').forEach(function (name) {
    var path = '/dogwatch/' + name;
    if (name !== '.' && name !== '..' && FS.isFile(FS.stat(path).mode)) files[path] = true;
  });
  return files;
}

// The store's write path: every file of the folder goes into IndexedDB (as IDBFS lays them
// out, so the next start reads them back) in one transaction, whose requests are all made
// before this returns; files gone since the last copy are deleted in it. The browser then
// commits it as a whole, or not at all. Returns '' or why IndexedDB refused.
// Module.dwStoreSaved counts the copies IndexedDB has committed to disk.
Module.dwStoreSaved = 0;
Module.dwCopyStoreOut = function () {
  var db = IDBFS.dbs['/dogwatch'];
  if (!db) return 'the saved game was never opened';
  try {
    // Strict: the browser reports the copy done once it is flushed to disk, as the desktop's
    // store is (where the browser lacks the option, it is ignored).
    var transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite', { durability: 'strict' });
    var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
    var now = storeFiles();
    Object.keys(now).forEach(function (path) {
      IDBFS.loadLocalEntry(path, function (err, entry) {
        if (err) throw err;
        store.put(entry, path);
      });
    });
    Object.keys(Module.dwStoreCopied || {}).forEach(function (path) {
      if (!now[path]) store.delete(path);
    });
    Module.dwStoreCopied = now;
    transaction.oncomplete = function () { Module.dwStoreSaved++; };
    transaction.onabort = function () {
      console.error('store: IndexedDB dropped a copy of the saved game: ' + transaction.error);
    };
    // Sent now rather than when the page's turn ends.
    if (transaction.commit) transaction.commit();
    return '';
  } catch (e) {
    return String(e && e.message || e);
  }
};
