// Node's programs over the machine's files (-sNODERAWFS), mended where emscripten 3.1.6 is wrong.
// dup and dup2: emscripten's reopen a file by its path, which the standard streams have not, so
// gtest's capture of stdout lost it for the rest of the run. Here a copy shares the node file
// descriptor, which is closed when its last user closes it.
// utimensat: emscripten hands node milliseconds where node takes seconds, and a file set to an
// hour ago read back as the year 2038 (the sound cache's oldest-first pruning saw no order).
mergeInto(LibraryManager.library, {
  $dwShared: {},
  $dwCopyStream__deps: ['$dwShared'],
  $dwCopyStream: function(old, fd) {
    var copy = Object.assign({}, old);
    copy.fd = fd;
    FS.streams[fd] = copy;
    if (old.nfd !== undefined) dwShared[old.nfd] = (dwShared[old.nfd] || 0) + 1;
    return fd;
  },
  $dwClose__deps: ['$dwShared'],
  $dwClose: function(stream) {
    var n = stream.nfd;
    if (n !== undefined && !stream.stream_ops && dwShared[n] > 0) {
      dwShared[n]--;
      FS.closeStream(stream.fd);
    } else {
      FS.close(stream);
    }
  },
  __syscall_dup__deps: ['$dwCopyStream'],
  __syscall_dup: function(fd) {
    return dwCopyStream(SYSCALLS.getStreamFromFD(fd), FS.nextfd());
  },
  __syscall_dup3__deps: ['$dwCopyStream', '$dwClose'],
  __syscall_dup3: function(fd, suggestFD, flags) {
    var old = SYSCALLS.getStreamFromFD(fd);
    if (old.fd === suggestFD) return -{{{ cDefine('EINVAL') }}};
    var existing = FS.getStream(suggestFD);
    if (existing) dwClose(existing);
    return dwCopyStream(old, suggestFD);
  },
  __syscall_utimensat: function(dirfd, path, times, flags) {
    path = SYSCALLS.calculateAt(dirfd, SYSCALLS.getStr(path), true);
    var when = function(at) {
      return {{{ makeGetValue('at', C_STRUCTS.timespec.tv_sec, 'i32') }}} +
             {{{ makeGetValue('at', C_STRUCTS.timespec.tv_nsec, 'i32') }}} / 1e9;
    };
    var atime = when(times);
    var mtime = when(times + {{{ C_STRUCTS.timespec.__size__ }}});
    try {
      fs.utimesSync(path, atime, mtime);
    } catch (e) {
      if (e.code && ERRNO_CODES[e.code]) return -ERRNO_CODES[e.code];
      throw e;
    }
    return 0;
  },
  __syscall_utimensat__deps: ['$ERRNO_CODES'],
  fd_close__deps: ['$dwClose'],
  fd_close: function(fd) {
    try {
      dwClose(SYSCALLS.getStreamFromFD(fd));
      return 0;
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
  },
});
