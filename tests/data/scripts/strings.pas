const
  Greeting = 'Hello';
var
  s: String;
  c: Char;
begin
  s := Greeting;
  Emit(Copy(s, 2, 3) + IntToStr(Pos('lo', s)) + UpperCase(s) + LowerCase(s));
  c := s[1];
  Insert('x', s, 3);
  Delete(s, 1, 2);
  Emit('it''s' + #65#$42 + c + Trim('  t  '));
  Emit(FloatToStr(10 / 4) + IntToStr(Round(2.5)) + IntToStr(Trunc(-2.7)) + IntToStr(StrToIntDef('x', 4)));
  Emit(FormatDateTime('yyyy-mm-dd hh:nn', Now) + FloatToStr(Date));
  try
    Emit(IntToStr(StrToInt('12x')));
  except
    Emit('caught');
  end;
end.
