#pragma once

// The binders of the program's modules, one per module, called in this order by LigarModulos.
namespace kalvo::ligacoes {

void LigarAcessoEConfiguracao();
void LigarModulosDaPartida();
void LigarCadastros();
void LigarNFe();
void LigarSat();
void LigarNotasDoEstoque();
void LigarTef();
void LigarSmartPos();
void LigarPix();
void LigarPagamento();
void LigarTelaDeVenda();
void LigarModoLocal();
void LigarAtualizador();
void LigarBoletos();
void LigarRelatorios();

} // namespace kalvo::ligacoes
