// Error texts for systems whose errors are the C library's errno values.
#include <cerrno>
#include <cstring>

#include "detail/platform.hpp"

namespace console::platform {

// The errors a person can meet on these streams, said in the dialogue's language;
// the system's own text for the rest.
std::string_view error_text(int error) {
    switch (error) {
    case ENOSPC:
        return "disco cheio";
#ifdef EDQUOT // not in every C library
    case EDQUOT:
        return "cota de disco esgotada";
#endif
    case EFBIG:
        return "arquivo grande demais";
    case EISDIR:
        return "eh um diretorio";
    case EBADF:
        return "descritor de arquivo invalido";
    case EIO:
        return "erro de entrada e saida";
    case EACCES:
    case EPERM:
        return "permissao negada";
    case EROFS:
        return "sistema de arquivos somente para leitura";
    case EAGAIN:
        return "recurso temporariamente indisponivel";
    case ENXIO:
    case ENODEV:
        return "dispositivo inexistente";
    case EINVAL:
        return "argumento invalido";
    case ENOMEM:
        return "memoria insuficiente";
    case ECONNRESET:
        return "conexao encerrada pelo outro lado";
    default:
        return std::strerror(error);
    }
}

} // namespace console::platform
