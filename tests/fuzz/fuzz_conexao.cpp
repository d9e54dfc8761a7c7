// The connection files: Conexao.dat as it comes (the header, the fingerprint, the cipher's
// refusal), the same bytes as a connection file's content sealed with this installation's key,
// so the content reader sees them, and Banco.ini. The first byte chooses.

#include "AlvoDeFuzz.h"

#include "CifradorConexao.h"
#include "data/connection/uConexaoCifrada.h"
#include "data/connection/uConfigConexao.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kalvo;

namespace {

const QByteArray kChave(kTamanhoChaveConexao, '\x5A');

QString BancoIni(const QByteArray& bytes)
{
    static QTemporaryDir pasta;
    const QString arquivo = QDir(pasta.path()).filePath(QStringLiteral("Banco.ini"));
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fuzz::Falhar("não foi possível gravar a entrada");
    return arquivo;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const fuzz::Entrada e(dados, tamanho);
    TConteudoConexao conteudo;
    QString impressao;
    switch (e.seletor % 3) {
    case 0:
        fuzz::Ler([&] { LerConteudoConexao(kChave, e.bytes(), conteudo, impressao); });
        break;
    case 1: {
        const TLeituraArquivo l = LerConteudoConexao(kChave, CifrarConexao(kChave, e.bytes()), conteudo, impressao);
        KALVO_FUZZ_CONFERIR(l == laOk || l == laFormato);
        KALVO_FUZZ_CONFERIR(l != laOk || (!conteudo.Id.isEmpty() && !conteudo.Banco.isEmpty()));
        break;
    }
    default: {
        TConfigConexao config;
        fuzz::Ler([&] {
            LerBancoIni(BancoIni(e.bytes()), config);
            NormalizarServidorDaConexao(config);
            QStringList parametros;
            PreencherParametrosDaConexao(config, parametros);
            DescricaoDaConexao(config);
        });
        break;
    }
    }
    return 0;
}
