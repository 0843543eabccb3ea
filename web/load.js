'use strict';
// The files the page reads besides its scripts and styles: the list of programs, the
// sources, the module. A page served over HTTP fetches them. A page opened from the disk
// (file://, a zip handed out or a USB stick) cannot: browsers refuse to fetch there, but
// they do load a script, so the build writes embedded.js, a script holding every one of
// those files, and the page takes them from it. What cannot be loaded is said on the page
// in one sentence with what to do, in place of "Carregando...".
const siteFiles = (() => {
  const fromDisk = window.location.protocol === 'file:';
  let failure = null;
  let embedded = null;

  // The files of embedded.js, by their path in the site, each in base64.
  function embeddedFiles() {
    embedded ||= new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'embedded.js';
      script.onload = () => (window.embeddedFiles ? resolve(window.embeddedFiles)
        : reject(new Error('embedded.js holds no files')));
      script.onerror = () => reject(new Error('embedded.js is missing'));
      document.head.append(script);
    });
    return embedded;
  }

  async function bytesOf(file) {
    if (fromDisk) {
      const files = await embeddedFiles();
      if (!Object.hasOwn(files, file)) {
        throw new Error(file + ' is not in embedded.js');
      }
      return Uint8Array.from(atob(files[file]), (character) => character.charCodeAt(0));
    }
    const response = await fetch(file);
    if (!response.ok) {
      throw new Error(`${file}: ${response.status}`);
    }
    return new Uint8Array(await response.arrayBuffer());
  }

  // The first failure is the one said: the others follow from it.
  function say(sentence) {
    failure ||= sentence;
    sayFailure();
  }

  // Says the failure, if there was one, over what the page said since; true if so.
  function sayFailure() {
    if (failure) {
      document.getElementById('status').textContent = failure;
      document.body.dataset.state = 'broken';
    }
    return Boolean(failure);
  }

  function cannotLoad(file) {
    say(fromDisk
      ? `Nao foi possivel abrir ${file} do disco: extraia o zip inteiro numa pasta, ` +
        'com o arquivo embedded.js ao lado do index.html, e abra o index.html de novo.'
      : `Nao foi possivel carregar ${file} do servidor: recarregue a pagina, e se ` +
        'continuar assim, copie todos os arquivos da pagina para o servidor.');
  }

  const bytes = (file) => bytesOf(file).catch((error) => {
    cannotLoad(file);
    throw error;
  });
  return {
    bytes,
    text: (file) => bytes(file).then((loaded) => new TextDecoder().decode(loaded)),
    // A WebAssembly module, compiled.
    module: (file) => bytes(file).then((loaded) => WebAssembly.compile(loaded).catch((error) => {
      say('Este navegador nao roda os programas (WebAssembly): abra a pagina num ' +
          'navegador atual.');
      throw error;
    })),
    sayFailure,
  };
})();
