program Loops;
var
  i, s: Integer;
begin
  for i := 1 to 10 do
    s := s + i;
  Emit(IntToStr(s));
  for i := 3 downto 1 do Emit(IntToStr(i));
  i := 0;
  while True do
  begin
    Inc(i);
    if i mod 2 = 0 then Continue;
    if i > 7 then Break;
    Emit(IntToStr(i))
  end;
  repeat Dec(i) until i < 0;
  case 5 of
    1, 3: Emit('a');
    4..6: Emit('b')
  else
    Emit('c')
  end;
end.
