// The browser's own decoders for the web build's pictures (decode_worker_web.cpp): the bytes
// become an ImageBitmap of the size asked for, are drawn on a canvas of that size and read back
// as RGBA into the buffer the game set aside. The answer comes through velunor_picture_decoded.

mergeInto(LibraryManager.library, {
  velunor_picture_start__deps: ['malloc', 'free'],
  velunor_picture_start: function(id, bytesPtr, length, rgbaPtr, width, height) {
    if (typeof createImageBitmap !== 'function' || typeof Blob !== 'function') return 0;
    var answer = function(ok, reason) {
      var size = lengthBytesUTF8(reason) + 1;
      var text = _malloc(size);
      stringToUTF8(reason, text, size);
      try {
        Module['_velunor_picture_decoded'](id, ok, text);
      } catch (e) {
        // The game has exited meanwhile: nobody waits for the picture.
      }
      _free(text);
    };
    var blob = new Blob([HEAPU8.slice(bytesPtr, bytesPtr + length)]);
    createImageBitmap(blob, {resizeWidth: width, resizeHeight: height, resizeQuality: 'high'})
      .then(function(bitmap) {
        var canvas;
        if (typeof OffscreenCanvas === 'function') {
          canvas = new OffscreenCanvas(width, height);
        } else {
          canvas = document.createElement('canvas');
          canvas.width = width;
          canvas.height = height;
        }
        var context = canvas.getContext('2d');
        context.drawImage(bitmap, 0, 0, width, height);
        bitmap.close();
        var pixels = context.getImageData(0, 0, width, height).data;
        // Read HEAPU8 now: the memory may have grown since the decode started.
        HEAPU8.set(pixels, rgbaPtr);
        return true;
      })
      .then(function() { answer(1, ''); },
            function(e) { answer(0, 'the browser could not decode the picture: ' + e); });
    return 1;
  },
});
