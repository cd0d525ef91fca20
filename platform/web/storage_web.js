// The data folder in the browser's IndexedDB, through emscripten's IDBFS (the C++ side is
// storage_web.cpp). The folder's files live in memory (IDBFS is MEMFS underneath); FS.syncfs
// loads them at start-up and copies changes back after each save, at most one copy in flight
// and one waiting.
//
// Two of IDBFS's functions are replaced here. The toolchain's copies report IndexedDB's errors
// as `this.error` of an arrow function (undefined: a failure reads as success), and never call
// back when a transaction is aborted, which is how a full quota shows: the flushes would stop for
// good without a word.

mergeInto(LibraryManager.library, {
  $VelunorStorage__deps: ['$FS', '$IDBFS'],
  $VelunorStorage: {
    folder: '',
    mounted: false,    // IndexedDB answered the load: flushes go there
    inFlight: false,
    pending: false,
    waiting: false,    // the C++ side asked to hear when nothing is left to flush
    abandoned: false,  // the load took too long: whatever it brings later is dropped
    error: '',

    // How long the load may take before the game starts without the stored files.
    LOAD_SECONDS: 10,

    describe: function(err) {
      if (!err) return 'an unknown error';
      if (err.name && err.message) return err.name + ': ' + err.message;
      return String(err.message || err.name || err);
    },

    getDB: function(name, callback) {
      var db = IDBFS.dbs[name];
      if (db) return callback(null, db);
      var req;
      try {
        req = IDBFS.indexedDB().open(name, IDBFS.DB_VERSION);
      } catch (e) {
        return callback(e);
      }
      if (!req) return callback(new Error('IndexedDB did not open'));
      req.onupgradeneeded = function(e) {
        var db = e.target.result;
        var transaction = e.target.transaction;
        var fileStore = db.objectStoreNames.contains(IDBFS.DB_STORE_NAME)
            ? transaction.objectStore(IDBFS.DB_STORE_NAME)
            : db.createObjectStore(IDBFS.DB_STORE_NAME);
        if (!fileStore.indexNames.contains('timestamp'))
          fileStore.createIndex('timestamp', 'timestamp', {unique: false});
      };
      req.onsuccess = function() {
        IDBFS.dbs[name] = req.result;
        callback(null, req.result);
      };
      req.onerror = function(e) {
        e.preventDefault();
        callback(req.error || new Error('IndexedDB did not open'));
      };
    },

    // IDBFS's reconcile with every failure reported, once.
    reconcile: function(src, dst, callback) {
      var create = [];
      Object.keys(src.entries).forEach(function(key) {
        var e = src.entries[key], e2 = dst.entries[key];
        if (!e2 || e['timestamp'].getTime() != e2['timestamp'].getTime()) create.push(key);
      });
      var remove = [];
      Object.keys(dst.entries).forEach(function(key) {
        if (!src.entries[key]) remove.push(key);
      });
      if (!create.length && !remove.length) return callback(null);

      var finished = false;
      function finish(err) {
        if (finished) return;
        finished = true;
        callback(err);
      }
      var db = src.type === 'remote' ? src.db : dst.db;
      var transaction;
      try {
        transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      } catch (e) {
        return finish(e);
      }
      var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
      function fail(err) {
        if (!err) return;
        try { transaction.abort(); } catch (e) {}
        finish(err);
      }
      transaction.oncomplete = function() { finish(null); };
      transaction.onabort = function() {
        finish(transaction.error || new Error('the IndexedDB transaction was aborted'));
      };
      var toLocal = dst.type === 'local';
      function request(make, then) {
        var req;
        try {
          req = make();
        } catch (e) {
          return fail(e);
        }
        req.onsuccess = function() { if (then) then(req.result); };
        req.onerror = function() { fail(req.error || new Error('an IndexedDB request failed')); };
      }

      // Folders before the files in them; files removed before their folders.
      create.sort().forEach(function(path) {
        if (toLocal) {
          request(function() { return store.get(path); }, function(entry) {
            if (VelunorStorage.abandoned) return;
            IDBFS.storeLocalEntry(path, entry, fail);
          });
        } else {
          IDBFS.loadLocalEntry(path, function(err, entry) {
            if (err) return fail(err);
            request(function() { return store.put(entry, path); });
          });
        }
      });
      remove.sort().reverse().forEach(function(path) {
        if (toLocal) {
          if (!VelunorStorage.abandoned) IDBFS.removeLocalEntry(path, fail);
        } else {
          request(function() { return store.delete(path); });
        }
      });
    },

    flush: function() {
      var s = VelunorStorage;
      if (!s.mounted) return;
      if (s.inFlight) {
        s.pending = true;
        return;
      }
      s.inFlight = true;
      FS.syncfs(false, function(err) {
        s.inFlight = false;
        if (err) s.failed('the browser did not store the files (' + s.describe(err) + ')');
        if (s.pending) {
          s.pending = false;
          s.flush();
        } else if (s.waiting) {
          s.waiting = false;
          if (!ABORT) _velunor_storage_idle();
        }
      });
    },

    failed: function(text) {
      VelunorStorage.error = text;
      if (!ABORT) _velunor_storage_failed();
    },

    // The bytes of a file of the folder (a path inside it, or an absolute one) as base64, or
    // null: a test reads a stored progress file back with it.
    exportFile: function(path) {
      if (path.charAt(0) !== '/') path = VelunorStorage.folder + '/' + path;
      var bytes;
      try {
        bytes = FS.readFile(path);
      } catch (e) {
        return null;
      }
      var text = '';
      for (var i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(text);
    },
  },

  // 1: the stored files are loaded; 0: refused (velunor_storage_error says why); 2: no browser
  // here (node): the folder stays in memory, as the checks that run there expect. The answer
  // comes through velunor_storage_ready, at once or later.
  velunor_storage_mount__deps: ['$VelunorStorage'],
  velunor_storage_mount: function(folderPtr) {
    var s = VelunorStorage;
    var folder = UTF8ToString(folderPtr);
    s.folder = folder;
    Module['velunorDataFolder'] = folder;
    Module['velunorExportFile'] = s.exportFile;
    if (ENVIRONMENT_IS_NODE) return _velunor_storage_ready(2);

    function refuse(why) {
      s.error = why;
      _velunor_storage_ready(0);
    }
    try {
      FS.mkdirTree(folder);
    } catch (e) {}
    // IDBFS asserts (aborting the program) when there is no IndexedDB at all.
    var idb = null;
    try {
      idb = typeof indexedDB != 'undefined' ? indexedDB : null;
    } catch (e) {}
    if (!idb) return refuse('the browser offers no IndexedDB');
    try {
      FS.mount(IDBFS, {}, folder);
    } catch (e) {
      return refuse('the folder could not be mounted (' + s.describe(e) + ')');
    }
    IDBFS.getDB = s.getDB;
    IDBFS.reconcile = s.reconcile;

    var answered = false;
    var timer = setTimeout(function() {
      answered = true;
      s.abandoned = true;
      refuse('IndexedDB did not answer in ' + s.LOAD_SECONDS + ' s');
    }, s.LOAD_SECONDS * 1000);
    FS.syncfs(true, function(err) {
      if (answered) return;
      answered = true;
      clearTimeout(timer);
      if (err) return refuse('IndexedDB refused the game (' + s.describe(err) + ')');
      s.mounted = true;
      _velunor_storage_ready(1);
    });
  },

  velunor_storage_flush__deps: ['$VelunorStorage'],
  velunor_storage_flush: function() {
    VelunorStorage.flush();
  },

  // 1: a copy is in flight or waiting (velunor_storage_idle follows once all is done).
  velunor_storage_when_idle__deps: ['$VelunorStorage'],
  velunor_storage_when_idle: function() {
    var s = VelunorStorage;
    if (!s.inFlight && !s.pending) return 0;
    s.waiting = true;
    return 1;
  },

  velunor_storage_error__deps: ['$VelunorStorage'],
  velunor_storage_error: function(buffer, size) {
    stringToUTF8(VelunorStorage.error, buffer, size);
  },
});
