/*
 * Keeps the cheque layouts of the banks, filled on demand, and converts positions and cheque lines
 * for their use. FindPosCheque calls Load while fCarregado is false, and Load starts from Clear,
 * so values assigned to Dimensao or BancoPadrao before it are lost. The list owns its forms: a
 * pointer from FindPosCheque is good only until the next Load or Clear.
 */
#include "printing/posprinter/KvPosCheque.h"

#include "base/IniFile.h"
#include "base/Programa.h"
#include "printing/posprinter/KvPosPrinterTipos.h"

#include <QFile>
#include <QFileInfo>

namespace kalvo {

namespace {
// "X,Y": the number before the first comma and the one after it; a part that is no number
// is 0, and without a comma the point is X, 0.
QPoint LerPonto(const QString& texto)
{
    // Only the first comma splits: "43, 63" gives 43 and 63, but "1,2,3" gives 1 and 0, as "2,3"
    // is no number.
    const qsizetype virgula = texto.indexOf(u',');
    const auto numero = [](const QString& t) {
        bool ok = false;
        const int n = t.trimmed().toInt(&ok);
        return ok ? n : 0;
    };
    if (virgula < 0)
        return {numero(texto), 0};
    return {numero(texto.left(virgula)), numero(texto.mid(virgula + 1))};
}

struct Campo {
    const char* chave;
    // A pointer to member lets one loop in Load fill each position from its key; a new position
    // needs a row in the table below.
    QPoint TKvPosCheque::*ponto;
};

const Campo campos[] = {
    {"Valor", &TKvPosCheque::Valor},
    {"Extenso", &TKvPosCheque::Extenso},
    {"Favorecido", &TKvPosCheque::Favorecido},
    {"Cidade", &TKvPosCheque::Cidade},
    {"Dia", &TKvPosCheque::Dia},
    {"Mes", &TKvPosCheque::Mes},
    {"Ano", &TKvPosCheque::Ano},
    {"Complemento", &TKvPosCheque::Complemento},
};

// Bank 001's form, for a list that has none.
std::unique_ptr<TKvPosCheque> Padrao()
{
    // CodBanco stays 0, which is the BancoPadrao that Load sets along with this form, so the
    // fallback lookup finds it.
    auto c = std::make_unique<TKvPosCheque>();
    c->Nome = QStringLiteral("PADRAO");
    c->Valor = {43, 63};
    c->Extenso = {145, 60};
    c->Favorecido = {165, 45};
    c->Cidade = {100, 38};
    c->Dia = {70, 38};
    c->Mes = {55, 38};
    c->Ano = {17, 38};
    c->Complemento = {165, 10};
    return c;
}

QString NomeDoArquivoPadrao()
{
    return PastaDoPrograma() + QStringLiteral("KvPosCheque.ini");
}
} // namespace

TKvPosCheques::TKvPosCheques(const QString& APosChequeIni, const QString& AResourceName)
    : ResourceName(AResourceName.isEmpty() ? QStringLiteral("KvPosCheque") : AResourceName), fFileName(APosChequeIni)
{
    Clear();
}

TKvPosCheques::~TKvPosCheques() = default;

// Without a name of its own the file is looked for in the program folder of the moment.
QString TKvPosCheques::FileName() const
{
    return fFileName.isEmpty() ? NomeDoArquivoPadrao() : fFileName;
}

void TKvPosCheques::SetFileName(const QString& AValue)
{
    if (AValue == fFileName)
        return;
    // An empty name skips this test and goes back to the file in the program folder.
    if (!AValue.isEmpty() && !QFileInfo::exists(AValue))
        throw EPosPrinterException(QStringLiteral("Arquivo: %1 não encontrado").arg(AValue));
    fFileName = AValue;
    // The old forms stay in the list until the next lookup reloads it.
    fCarregado = false;
}

void TKvPosCheques::Clear()
{
    fItens.clear();
    Dimensao = {154, 93};
    BancoPadrao = 0;
    fCarregado = false;
}

void TKvPosCheques::Load()
{
    // Clearing first means a failed load leaves an empty list still marked as not loaded, so the
    // next lookup tries again.
    Clear();
    TIniFile ini;
    bool lido = false;
    const QString arquivo = FileName();
    try {
        // The built-in table is tried only when the file does not exist; a file that raises while
        // being read ends in the error below.
        if (QFileInfo::exists(arquivo)) {
            ini = TIniFile(arquivo);
            lido = true;
        } else {
            // Resource paths are case-sensitive, hence the upper case.
            QFile recurso(QStringLiteral(":/") + ResourceName.toUpper());
            if (recurso.open(QIODevice::ReadOnly)) {
                ini.SetStrings(QString::fromUtf8(recurso.readAll()).split(u'\n'));
                lido = true;
            }
        }
    } catch (const Exception&) {
        lido = false;
    }
    if (!lido)
        throw EPosPrinterException(QStringLiteral("Erro ao carregar Posições de Cheques"));

    const QString cheque = QStringLiteral("Cheque");
    // Without this key the size set by Clear stays.
    if (ini.ValueExists(cheque, QStringLiteral("Dimensao")))
        Dimensao = LerPonto(ini.ReadString(cheque, QStringLiteral("Dimensao")));
    BancoPadrao = ini.ReadInteger(cheque, QStringLiteral("BancoPadrao"), 0);
    for (const QString& secao : ini.ReadSections()) {
        bool numero = false;
        const int codigo = secao.trimmed().toInt(&numero);
        // Only sections named by a positive number are banks, "001" being bank 1; this also passes
        // over "Cheque".
        if (!numero || codigo <= 0)
            continue;
        auto c = std::make_unique<TKvPosCheque>();
        c->CodBanco = codigo;
        c->Nome = ini.ReadString(secao, QStringLiteral("Nome"));
        for (const auto& campo : campos)
            (*c).*campo.ponto = LerPonto(ini.ReadString(secao, QString::fromLatin1(campo.chave)));
        fItens.push_back(std::move(c));
    }
    bool temPadrao = false;
    for (const auto& c : fItens)
        temPadrao = temPadrao || c->CodBanco == BancoPadrao;
    // BancoPadrao must name a form in the list, or the fallback of FindPosCheque would find
    // nothing. With banks 33 and 1 read in that order and BancoPadrao 0, it becomes 33.
    if (!temPadrao) {
        if (!fItens.empty()) {
            BancoPadrao = fItens.front()->CodBanco;
        } else {
            fItens.insert(fItens.begin(), Padrao());
            BancoPadrao = 0;
        }
    }
    // Set last, so an exception on the way leaves the list to be loaded again.
    fCarregado = true;
}

const TKvPosCheque* TKvPosCheques::FindPosCheque(int ACodBanco, bool UsaPadraoSeNaoAchar)
{
    if (!fCarregado)
        Load();
    // When two sections give the same number, such as "1" and "001", the one read first wins.
    for (const auto& c : fItens)
        if (c->CodBanco == ACodBanco)
            return c.get();
    if (UsaPadraoSeNaoAchar)
        for (const auto& c : fItens)
            if (c->CodBanco == BancoPadrao)
                return c.get();
    return nullptr;
}

// On a cheque of 154 by 93, the position 43, 63 leaves 111 and 30 mm, which give 627 and 186 dots.
// A position at or beyond the far edge counts as 1 mm and gives 5 and 6.
QPoint PontosNoCheque(QPoint APos, QPoint ADimensao)
{
    // whole hundredths of a dot, so no floating point rounds a dot away
    const int x = qMax(ADimensao.x() - APos.x(), 1) * 565 / 100;
    const int y = qMax(ADimensao.y() - APos.y(), 1) * 620 / 100;
    return {x, y};
}

int BancoDoCMC7(const QString& ALinha)
{
    QString digitos;
    for (const QChar c : ALinha) {
        // Other characters are skipped wherever they stand, and leading zeros vanish in the
        // number: "<001" gives 1, which compares directly with CodBanco.
        if (c >= u'0' && c <= u'9')
            digitos += c;
        if (digitos.size() == 3)
            return digitos.toInt();
    }
    return 0;
}

} // namespace kalvo
