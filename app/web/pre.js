// Before main: the preference store's folder is IndexedDB's (IDBFS), read in whole first,
// so that progress made before a reload is there when the game opens the store.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/dogwatch');
  FS.mount(IDBFS, {}, '/dogwatch');
  addRunDependency('dogwatch-store');
  FS.syncfs(true, function (err) {
    if (err) console.error('store: cannot read the saved game from IndexedDB: ' + err);
    removeRunDependency('dogwatch-store');
  });
});

// After a write to the store: copy the folder back to IndexedDB. One copy at a time; a
// write during a copy is copied again when it ends. Module.dwStoreSaved counts finished copies.
Module.dwStoreSaved = 0;
(function () {
  var busy = false, again = false;
  Module.dwSyncStore = function () {
    if (busy) { again = true; return; }
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.error('store: cannot write the saved game to IndexedDB: ' + err);
      else Module.dwStoreSaved++;
      if (again) { again = false; Module.dwSyncStore(); }
    });
  };
})();
