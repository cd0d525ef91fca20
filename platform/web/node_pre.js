// Under node the runtime of this toolchain would fetch() the .wasm by its file path, which
// node's fetch refuses: read it from beside the script instead.
if (typeof process === 'object' && typeof process.versions === 'object' &&
    typeof process.versions.node === 'string' && !Module['wasmBinary']) {
  Module['wasmBinary'] = require('fs').readFileSync(__filename.replace(/\.js$/, '.wasm'));
}
