#pragma once

#include <QPoint>
#include <QString>
#include <memory>
#include <vector>

namespace kalvo {

// One bank's cheque form: where each field goes, X and Y in millimetres.
struct TKvPosCheque {
    int CodBanco = 0;
    QString Nome;
    QPoint Valor, Extenso, Favorecido, Cidade, Dia, Mes, Ano, Complemento;
};

// The cheque forms by bank, read at the first lookup from FileName when that file exists,
// else from the table built into the program (ResourceName, any case).
class TKvPosCheques {
public:
    // An empty file name is "KvPosCheque.ini" in the program folder; an empty resource name is
    // "KvPosCheque".
    explicit TKvPosCheques(const QString& APosChequeIni = {}, const QString& AResourceName = {});
    ~TKvPosCheques();
    TKvPosCheques(const TKvPosCheques&) = delete;
    TKvPosCheques& operator=(const TKvPosCheques&) = delete;

    QString FileName() const;
    // Another name of a file that does not exist raises "Arquivo: %s não encontrado"; a new
    // name is read at the next lookup.
    void SetFileName(const QString& AValue);
    QString ResourceName;
    QPoint Dimensao{154, 93}; // the size of a cheque, millimetres
    int BancoPadrao = 0;

    void Clear();
    // "Erro ao carregar Posições de Cheques" when neither the file nor the table reads. A list
    // without its BancoPadrao takes its first bank; one without banks gets "PADRAO".
    void Load();
    bool Carregado() const { return fCarregado; }
    // Loads first when needed; the bank's form, else BancoPadrao's when asked, else null.
    const TKvPosCheque* FindPosCheque(int ACodBanco, bool UsaPadraoSeNaoAchar = true);
    int Count() const { return int(fItens.size()); }
    const TKvPosCheque& operator[](int i) const { return *fItens[size_t(i)]; }

private:
    QString fFileName;
    bool fCarregado = false;
    std::vector<std::unique_ptr<TKvPosCheque>> fItens;
};

// A millimetre position on the cheque in printer dots for the page-mode cheque region, which
// prints bottom to top: measured from the far edge, at least 1 mm, 5.65 dots a millimetre
// across and 6.2 down, truncated.
QPoint PontosNoCheque(QPoint APos, QPoint ADimensao);

// The bank code of a CMC7 line read from a cheque: its first three digits; 0 when it has fewer.
int BancoDoCMC7(const QString& ALinha);

} // namespace kalvo
