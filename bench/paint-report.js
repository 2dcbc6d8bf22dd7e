// Injected by the start-up benchmark into both programs it compares: once the
// mount point has content, wait for the next frame to be drawn and tell the
// native side, which prints "painted".
(() => {
  const app = document.getElementById('app');
  if (!app) return;
  const report = () =>
    requestAnimationFrame(() =>
      setTimeout(() => fetch('/ipc/probe_painted', { method: 'POST', body: new Uint8Array(0) })),
    );
  if (app.children.length > 0) {
    report();
    return;
  }
  const watch = new MutationObserver(() => {
    if (app.children.length === 0) return;
    watch.disconnect();
    report();
  });
  watch.observe(app, { childList: true });
})();
