// A small web server inside node for http_fetch_check: the main starts once it listens, and
// finds its port in Module.checkPort.
Module['preRun'] = (Module['preRun'] || []).concat([function() {
  addRunDependency('check-server');
  var server = require('http').createServer(function(req, res) {
    var body = '';
    req.on('data', function(piece) { body += piece; });
    req.on('end', function() {
      if (req.url === '/hello') {
        res.writeHead(200, {'Content-Type': 'text/plain'});
        return res.end('hi');
      }
      if (req.url === '/echo') {
        res.writeHead(200, {'Content-Type': 'text/plain'});
        return res.end(req.headers['content-type'] + '\n' + body);
      }
      if (req.url === '/broken') {
        res.writeHead(500, {'Content-Type': 'text/plain'});
        return res.end('oops');
      }
      if (req.url === '/huge') {
        // 20 MB without a length announced, so only the count of bytes read can stop it.
        res.writeHead(200, {'Content-Type': 'application/octet-stream'});
        var block = Buffer.alloc(64 * 1024, 120), sent = 0;
        (function more() {
          while (sent < (20 << 20)) {
            sent += block.length;
            if (!res.write(block)) return res.once('drain', more);
          }
          res.end();
        })();
        res.on('error', function() {});
        return;
      }
      if (req.url === '/hang') return;
      res.writeHead(404, {'Content-Type': 'application/json'});
      res.end('{"code":404}');
    });
  });
  server.listen(0, '127.0.0.1', function() {
    Module['checkPort'] = server.address().port;
    server.unref();
    removeRunDependency('check-server');
  });
}]);
