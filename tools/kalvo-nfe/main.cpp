// kalvo-nfe: support tool over the NF-e libraries. Reads a stored NF-e or NFC-e, writes it
// again, checks it against the official schema or checks its signature. It signs nothing.
// Documents come from any program, so every failure ends in a message and exit code 1. What a
// command produces goes to standard output and every message to standard error, so that
// "roundtrip a.xml > b.xml" writes nothing but the document.

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeVersao.h"
#include "nfe/model/KvNFeXmlReader.h"
#include "nfe/model/KvNFeXmlWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <exception>

using namespace kalvo;
using namespace kalvo::nfe;

namespace {

void TextoDeUso(QTextStream& s)
{
    s << "uso: kalvo-nfe read ARQUIVO          mostra chave, emitente, destinatário, itens, totais e protocolo\n"
         "     kalvo-nfe roundtrip ARQUIVO     lê o documento, escreve de novo e mostra o XML escrito\n"
         "                                     (os alertas do escritor vão para a saída de erro)\n"
         "     kalvo-nfe validate ARQUIVO [--schemas PASTA]\n"
         "                                     confere com o schema oficial (padrão: a pasta Schemas do programa)\n"
         "     kalvo-nfe verify ARQUIVO        confere a assinatura\n"
         "O resultado vai para a saída padrão e as mensagens para a saída de erro.\n"
         "Código de saída: 0 feito (documento válido, assinatura válida); 1 falhou (arquivo ilegível,\n"
         "  documento fora do schema, assinatura inválida); 2 uso errado. SIGINT (Ctrl+C), SIGTERM ou\n"
         "  SIGHUP terminam a ferramenta por esse sinal (no shell, 128 + o número do sinal).\n";
}

// Returns the code for wrong usage, so a caller can print the help and leave with one return. The
// text goes to the error stream here, which leaves standard output empty for a script that
// redirects it.
int Uso(QTextStream& err)
{
    TextoDeUso(err);
    return 2;
}

// The reader fills nfe through the pointer it gets at construction, so nfe must stay declared
// before leitor and the object must stay where it was built. Each command builds one as its first
// step.
struct Documento {
    TNFe nfe;
    TNFeXmlReader leitor{&nfe};
    QString nomeRaiz;

    // Either ends with a loaded document that has an ID or throws. The commands don't catch, so
    // the exception reaches main and becomes a message with exit code 1.
    explicit Documento(const QString& arquivo)
    {
        if (!QFileInfo(arquivo).isFile())
            throw Exception(QStringLiteral("Arquivo não encontrado: %1").arg(arquivo));
        leitor.CarregarArquivo(arquivo);
        leitor.LerXml();
        // The name without its namespace prefix is kept because Validar picks the schema by the
        // root element.
        if (const TKvXmlNode* raiz = leitor.Document().Root())
            nomeRaiz = raiz->LocalName();
        // An empty ID after parsing is the sign that no invoice was read, even though the parse
        // itself raised nothing.
        if (nfe.infNFe.ID.isEmpty())
            throw Exception(QStringLiteral("O arquivo não contém uma NF-e (só o protocolo)."));
    }
};

QString Dinheiro(const Currency& v) { return v.ToString(2); }

int Ler(const QString& arquivo, QTextStream& out)
{
    Documento d(arquivo);
    const TNFe& n = d.nfe;
    // Works on a copy because n is const. An ID of "NFe35..." prints as "35..."; without the
    // prefix, remove(0, 0) leaves the text whole.
    out << "Chave: " << QString(n.infNFe.ID).remove(0, n.infNFe.ID.startsWith(QLatin1String("NFe")) ? 3 : 0) << '\n';
    out << "Modelo: " << n.Ide.modelo << "  Série: " << n.Ide.serie << "  Número: " << n.Ide.nNF
        << "  Versão: " << QString::number(n.infNFe.Versao, 'f', 2) << '\n';
    out << "Emissão: " << n.Ide.dEmi.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) << '\n';
    out << "Emitente: " << n.Emit.CNPJCPF << " - " << n.Emit.xNome << '\n';
    // The recipient counts as absent only when all three fields are empty. With just a foreign ID,
    // that ID takes the place of the CNPJ or CPF.
    if (n.Dest.CNPJCPF.isEmpty() && n.Dest.idEstrangeiro.isEmpty() && n.Dest.xNome.isEmpty())
        out << "Destinatário: não informado\n";
    else
        out << "Destinatário: " << (n.Dest.CNPJCPF.isEmpty() ? n.Dest.idEstrangeiro : n.Dest.CNPJCPF) << " - "
            << n.Dest.xNome << '\n';
    out << "Itens: " << n.Det.Count() << '\n';
    for (int i = 0; i < n.Det.Count(); ++i) {
        const TProd& p = n.Det.Items(i).Prod;
        // QString::number always writes a dot, hence the replacement by a comma. The unit price is
        // rounded for display only, and the line total is the document's own vProd, not
        // recalculated: 3 units at 0.3333 show a price of 0,33 beside a total of 1.00.
        out << "  " << p.nItem << "  " << p.cProd << "  " << p.xProd << "  " << p.qCom.ToString(4) << ' ' << p.uCom
            << " x " << QString::number(p.vUnCom, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')) << " = "
            << Dinheiro(p.vProd) << '\n';
    }
    const TICMSTot& t = n.Total.ICMSTot;
    out << "Totais: produtos " << Dinheiro(t.vProd) << "  desconto " << Dinheiro(t.vDesc) << "  ICMS "
        << Dinheiro(t.vICMS) << "  nota " << Dinheiro(t.vNF) << '\n';
    out << "Pagamentos: " << n.pag.Count() << "  troco " << Dinheiro(n.pag.vTroco) << '\n';
    if (n.procNFe.nProt.isEmpty())
        out << "Protocolo: não há\n";
    else
        out << "Protocolo: " << n.procNFe.nProt << "  " << n.procNFe.cStat << " - " << n.procNFe.xMotivo << "  "
            << n.procNFe.dhRecbto.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) << '\n';
    return 0;
}

int IdaEVolta(const QString& arquivo, QTextStream& out, QTextStream& err)
{
    Documento d(arquivo);
    TNFeXmlWriter w(d.nfe);
    // Any model other than 65 is written as an NF-e.
    w.ModeloDF = d.nfe.Ide.modelo == 65 ? TModeloDF::moNFCe : TModeloDF::moNFe;
    bool ok = false;
    const TVersaoDF versao = NumeroParaVersaoDF(ok, d.nfe.infNFe.Versao);
    // When the version number isn't recognised, the writer keeps the version it was constructed
    // with.
    if (ok)
        w.VersaoDF = versao;
    w.tpAmb = d.nfe.Ide.tpAmb;
    w.tpEmis = d.nfe.Ide.tpEmis;
    // The reader keeps local times; the issuer's state gives their offset back.
    w.TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
    w.GerarXml();
    // Trimming first makes the output end in exactly one line break, whatever the writer left at
    // the end.
    out << w.Document().Xml().trimmed() << '\n';
    // Alerts don't change the exit code: the document has been written and the command still
    // returns 0.
    for (const QString& alerta : w.ListaDeAlertas())
        err << "Alerta: " << alerta << '\n';
    return 0;
}

int Validar(const QString& arquivo, QString pasta, QTextStream& out, QTextStream& err)
{
    Documento d(arquivo);
    // The name is appended with no separator, so this relies on the program folder ending in one.
    if (pasta.isEmpty())
        pasta = PastaDoPrograma() + QStringLiteral("Schemas");
    const bool processado = d.nomeRaiz == QLatin1String("nfeProc") || d.nomeRaiz == QLatin1String("procNFe");
    // A root of nfeProc with version 4 gives procNFe_v4.00.xsd, and a bare NFe gives
    // nfe_v4.00.xsd. The two fixed decimals matter, since "4" alone would name another file.
    const QString nome = (processado ? QStringLiteral("procNFe_v%1.xsd") : QStringLiteral("nfe_v%1.xsd"))
                             .arg(QString::number(d.nfe.infNFe.Versao, 'f', 2));
    TDFeSSL ssl;
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    QString erro;
    // The check takes what the reader holds, not XML written again from the model; the model only
    // supplies the version for the schema name.
    if (!ssl.Validar(d.leitor.Arquivo, QDir(pasta).filePath(nome), erro)) {
        err << "Documento inválido pelo schema " << nome << ":\n" << erro << '\n';
        return 1;
    }
    out << "Documento válido pelo schema " << nome << ".\n";
    return 0;
}

int Verificar(const QString& arquivo, QTextStream& out, QTextStream& err)
{
    Documento d(arquivo);
    TDFeSSL ssl;
    // Checking a signature needs a cryptographic library as well as the XML one, while Validar
    // sets only the latter. Both are chosen before the call that uses them.
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    QString erro;
    if (!ssl.VerificarAssinatura(d.leitor.Arquivo, erro, QStringLiteral("infNFe"))) {
        err << "Assinatura inválida: " << erro << '\n';
        return 1;
    }
    out << "Assinatura válida.\n";
    return 0;
}

// Expects the arguments without the program name. Sizes are compared exactly, so an extra argument
// gives the usage text and code 2 instead of being ignored.
int Executar(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        TextoDeUso(out);
        return 0;
    }
    if (args.size() < 2)
        return Uso(err);
    const QString comando = args[0];
    const QString arquivo = args[1];
    if (comando == QLatin1String("read") && args.size() == 2)
        return Ler(arquivo, out);
    if (comando == QLatin1String("roundtrip") && args.size() == 2)
        return IdaEVolta(arquivo, out, err);
    if (comando == QLatin1String("verify") && args.size() == 2)
        return Verificar(arquivo, out, err);
    // Three arguments, as in "validate a.xml --schemas", match neither form and fall through to
    // the usage text. An empty folder name acts like leaving the option out, because Validar then
    // takes the default.
    if (comando == QLatin1String("validate")) {
        if (args.size() == 2)
            return Validar(arquivo, {}, out, err);
        if (args.size() == 4 && args[2] == QLatin1String("--schemas"))
            return Validar(arquivo, args[3], out, err);
    }
    return Uso(err);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments();
    args.removeFirst();
    // Starts as failure, so both catch blocks only need to print their message.
    int codigo = 1;
    try {
        codigo = Executar(args, out, err);
    } catch (const std::exception& e) {
        err << "Erro: " << MensagemDaExcecao(e) << '\n';
    } catch (...) {
        err << "Erro: falha desconhecida ao ler o documento.\n";
    }
    // A document cut short by a full disk is no document.
    out.flush();
    // Two buffers lie between the text and the system: the stream's, emptied above, and that of
    // stdout, emptied by fflush. A failure in either replaces whatever code the command returned,
    // even 0.
    if (out.status() != QTextStream::Ok || std::fflush(stdout) != 0) {
        err << "Erro: não foi possível escrever na saída padrão.\n";
        return 1;
    }
    return codigo;
}
